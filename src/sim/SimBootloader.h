#pragma once
#include "sim/SimFault.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumo::sim {

using Bytes = std::vector<std::uint8_t>;

// The replies of the bootloader that a fault can spoil.
enum class BootReply {
    Wake,  // 0x01 to the wake-up word
    Type,  // one byte, the type text and its zero
    Erase, // 0x07, 200 ms after the command
    Block, // 0x05 once a block is programmed
};

// The configurator's resident bootloader: once the wake-up word has reached it, it takes
// raw command bytes instead of host packets and keeps the program memory they write.
//
//   0x03            -> 0x03, the type text, 0
//   0x07            erase (every byte 0xFF) -> 0x07 after kEraseUs
//   0x04 + 4 bytes  write address, big-endian; no reply
//   0x05 + 64 bytes program the next block -> 0x05 kProgramUs after its last byte
//                   (0x15 when the block does not fit the memory; nothing is written)
//   0xFF            leave: the application starts
//   the wake-up word again -> 0x01; any other byte is ignored
//
// A command whose bytes stop for more than kCommandGapUs is dropped. Times are the
// host bytes' arrival times on the device, in microseconds of the shared clock.
class SimBootloader {
public:
    static constexpr std::int64_t kEraseUs = 200'000;
    static constexpr std::int64_t kProgramUs = 500;
    static constexpr std::int64_t kCommandGapUs = 100'000;
    static constexpr std::uint8_t kRefused = 0x15;

    // Where replies go: bytes for the host, sent from atUs on.
    using Send = std::function<void(const Bytes&, std::int64_t atUs)>;
    explicit SimBootloader(Send send);

    // The program memory, erased (0xFF) when its size is set.
    void setMemorySize(std::size_t bytes);
    const Bytes& memory() const { return m_memory; }
    // What the type report says.
    void setType(std::string text) { m_type = std::move(text); }
    const std::string& type() const { return m_type; }
    // Called with the memory whenever the bootloader is left after an erase: an update
    // has completed.
    void setOnUpdateCompleted(std::function<void(const Bytes&)> handler) { m_onCompleted = std::move(handler); }
    // Spoils the reply of this kind that follows `skip` unspoilt ones (Block with skip 10:
    // the reply to the 11th block).
    void failReply(BootReply reply, const Fault& fault, int skip = 0);

    bool active() const { return m_active; }
    // The wake-up word has come at atUs: the bootloader takes over and answers 0x01.
    void enter(std::int64_t atUs);
    // A host byte while active. False when it was the end byte: the application runs.
    bool feed(std::uint8_t byte, std::int64_t atUs);
    // Power lost: the bootloader no longer runs; the memory stays.
    void reset();

    std::uint32_t writeAddress() const { return m_address; }
    int blocksWritten() const { return m_blocks; }
    int updatesCompleted() const { return m_updates; }

private:
    struct PendingFault {
        BootReply reply;
        Fault fault;
        int skip;
    };
    void reply(BootReply kind, Bytes bytes, std::int64_t atUs);
    void runCommand(std::int64_t atUs);

    Send m_send;
    Bytes m_memory;
    std::string m_type;
    std::function<void(const Bytes&)> m_onCompleted;
    std::vector<PendingFault> m_faults;
    bool m_active = false;
    bool m_erased = false; // since the bootloader was entered
    Bytes m_command;
    std::int64_t m_lastByteUs = 0;
    std::size_t m_wakeMatched = 0;
    std::uint32_t m_address = 0;
    int m_blocks = 0;
    int m_updates = 0;
};

} // namespace lumo::sim
