#pragma once
#include "firmware/FirmwareImage.h"
#include "firmware/UpdateProgress.h"

#include <cstdint>
#include <string>

namespace lumo::link {
class ConfiguratorLink;
}

namespace lumo::firmware {

// Result texts of BootloaderUpdate (empty = success).
inline constexpr const char* kLinkClosedText = "Konfigurátor nebyl nalezen (FT232)";
inline constexpr const char* kBootloaderSilentText = "Bootloader neodpovídá";
inline constexpr const char* kNoBootloaderText = "Bootloader není přítomen, proveďte update firmwaru pomocí ICD";
inline constexpr const char* kBootloaderWrongText = "Bootloader odpověděl chybně";
inline constexpr const char* kNoTypeText = "Bootloader nehlásí typ";
inline constexpr const char* kWrongDevicePrefix = "Zařízení není ";   // + expected type
inline constexpr const char* kWrongDeviceAnswer = ", odpověď:";        // + reported type
inline constexpr const char* kEraseSilentText = "Konfigurátor neodpovídá - smazání paměti selhalo";
inline constexpr const char* kEraseWrongPrefix = "Chybná odpověď při smazání paměti:"; // + byte, decimal
inline constexpr const char* kBlockSilentPrefix = "Konfigurátor neodpovídá při programování na adrese 0x"; // + 6 hex digits
inline constexpr const char* kBlockWrongPrefix = "Chybná odpověď při zápisu do paměti:"; // + byte, decimal
inline constexpr const char* kStoppedText =
    "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware.";
// Stopped before the erase: the device keeps its firmware.
inline constexpr const char* kStoppedUntouchedText =
    "Firmware update přerušen před smazáním paměti\r\nFirmware zařízení zůstal beze změny.";

// The bootloader's byte dialogue.
namespace boot {
constexpr std::uint8_t kReady = 0x01;       // answer to the wake-up word
constexpr std::uint8_t kNotPresent = 0xFF;  // the running firmware's answer to the ping
constexpr std::uint8_t kReportType = 0x03;  // -> one byte, then the type text ended by 0
constexpr std::uint8_t kSetAddress = 0x04;  // + first block x 64, 4 bytes big-endian; no answer
constexpr std::uint8_t kWriteBlock = 0x05;  // + 64 bytes -> 0x05
constexpr std::uint8_t kErase = 0x07;       // -> 0x07
constexpr std::uint8_t kEnd = 0xFF;         // no answer
constexpr int kBlockSize = 64;
} // namespace boot

// Time-outs and pauses of the dialogue, milliseconds.
constexpr int kWakeTimeoutMs = 200;
constexpr int kTypeTimeoutMs = 200;
constexpr int kEraseTimeoutMs = 1500;
constexpr int kBlockTimeoutMs = 100;
constexpr int kPurgePauseMs = 100;
constexpr int kTypeSettleMs = 5;
constexpr std::int64_t kPingPauseTicks = 200'000; // BusyWait ticks of 10 ns: 2 ms

// The blocks an image is written in: from the block of LowestAddress to the block of
// EndAddress (when the data end on a block boundary, one block of 0xFF follows).
struct BlockRange {
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int32_t count() const { return last - first + 1; }
};
BlockRange BlocksOf(const FirmwareImage& image);

// The bootloader update over an open configurator link: raw bytes after one ping, the
// device's type checked, its memory erased and the image written block by block.
// Waits sleep on the link's clock and call progress.idle() in between.
class FirmwareUpdate {
public:
    FirmwareUpdate(link::ConfiguratorLink& link, UpdateProgress& progress);

    // The whole dialogue with the bootloader of a device of type expectedType; returns
    // "" on success, otherwise the text of the step that failed. After a failure from
    // the erase on nothing more is sent: the device stays in its bootloader. The image
    // must have been loaded (LowestAddress <= EndAddress). progress.stillWanted() is
    // asked between the steps up to the erase (false: kStoppedUntouchedText, nothing
    // erased), before the first block and after each (false: kStoppedText).
    std::string BootloaderUpdate(const FirmwareImage& image, const std::string& expectedType);
    // The next byte from the device within timeoutMs, -1 when none came. Waits in the
    // driver's read, calling progress.idle() 10 ms after its last call and every 10 ms on,
    // and once more when the byte came 2 ms or more after the last.
    int WaitByte(int timeoutMs);

private:
    void pause(int ms);
    // progress.idle(), its time noted.
    void idle();
    void send(std::initializer_list<std::uint8_t> bytes);

    link::ConfiguratorLink& m_link;
    UpdateProgress& m_progress;
    std::int64_t m_lastIdleMs = 0; // clock tick of the last idle()
};

} // namespace lumo::firmware
