#pragma once
#include <array>
#include <cstdint>

// Values that the program and the configurator's firmware must agree on. The simulated
// configurator includes this header too, so both sides always speak the same bytes.
namespace lumo::bus {

// The configurator's own bus address at power-up, and the program's default (shown as
// "FE"); the program sets it with packet [5, 3, address], 1..254.
inline constexpr int kDefaultDevId = 254;

// Mode packet [9, 3, x]: x = kDebugGuardByte switches the configurator into its debug
// mode (it forwards all bus traffic); 0 selects the configuration mode.
constexpr std::uint8_t kDebugGuardByte = 0xD5;

// cfgInitConfig: the two guard bytes ("Magic1", "Magic2") a bus device expects before
// it enters its configuration mode.
constexpr std::uint8_t kConfigMagic1 = 0x4C; // 'L'
constexpr std::uint8_t kConfigMagic2 = 0x55; // 'U'

// Bootloader wake-up word: seven ASCII bytes, no terminator, sent right after a ping. The
// bootloader answers 0x01 when it takes over; a configurator without one answers the
// ping with 0xFF instead.
constexpr std::array<std::uint8_t, 7> kBootloaderWakeWord = {'L', 'U', 'M', 'O', '-', 'B', 'L'};

} // namespace lumo::bus
