/*
 * Runs the bootloader's byte protocol. feed dispatches one-byte commands at once and gathers
 * address and block commands in m_command for runCommand, which writes the memory image. Every
 * answer passes through reply, which consults the pending faults before handing the bytes to the
 * Send callback. enter and reset bracket the active periods, and the memory survives reset.
 */
#include "sim/SimBootloader.h"

#include "bus/DeviceConstants.h"

#include <algorithm>

namespace lumo::sim {

namespace {
// The bootloader's command bytes (the program names them in firmware/FirmwareUpdate.h;
// the device keeps its own list, as its firmware would).
enum : std::uint8_t {
    cmdReady = 0x01,
    cmdType = 0x03,
    cmdAddress = 0x04,
    cmdBlock = 0x05,
    cmdErase = 0x07,
    cmdEnd = 0xFF,
};
constexpr std::size_t kBlockBytes = 64;
} // namespace

SimBootloader::SimBootloader(Send send) : m_send(std::move(send)) {}

void SimBootloader::setMemorySize(std::size_t bytes) { m_memory.assign(bytes, 0xFF); }

void SimBootloader::failReply(BootReply reply, const Fault& fault, int skip)
{
    // A negative skip counts as zero, so the very next reply of that kind is spoilt.
    m_faults.push_back({reply, fault, std::max(skip, 0)});
}

void SimBootloader::reply(BootReply kind, Bytes bytes, std::int64_t atUs)
{
    // Only the first pending fault for this kind counts down or fires; later faults of the same
    // kind wait until it is used up.
    auto it = std::find_if(m_faults.begin(), m_faults.end(), [kind](const PendingFault& f) { return f.reply == kind; });
    if (it != m_faults.end()) {
        if (it->skip > 0) {
            --it->skip;
        } else {
            const Fault fault = it->fault;
            m_faults.erase(it);
            if (!applyFault(fault, bytes, atUs))
                return;
        }
    }
    // A CutShort with keepBytes 0 leaves nothing to send, and then nothing is sent.
    if (!bytes.empty())
        m_send(bytes, atUs);
}

void SimBootloader::enter(std::int64_t atUs)
{
    m_active = true;
    m_erased = false;
    m_command.clear();
    m_wakeMatched = 0;
    m_address = 0;
    reply(BootReply::Wake, {cmdReady}, atUs);
}

void SimBootloader::reset()
{
    m_active = false;
    m_command.clear();
    m_wakeMatched = 0;
}

bool SimBootloader::feed(std::uint8_t byte, std::int64_t atUs)
{
    // A pause longer than kCommandGapUs since the previous byte discards a half-received command;
    // this byte is then read as the start of a new command.
    if (!m_command.empty() && atUs - m_lastByteUs > kCommandGapUs)
        m_command.clear(); // the rest of that command never came
    m_lastByteUs = atUs;

    if (!m_command.empty()) {
        m_command.push_back(byte);
        // An address command is 1 + 4 bytes; a block command is 1 + 64 = 65 bytes.
        const std::size_t want = m_command[0] == cmdAddress ? 5 : 1 + kBlockBytes;
        if (m_command.size() == want) {
            runCommand(atUs);
            m_command.clear();
        }
        return true;
    }

    const auto& word = bus::kBootloaderWakeWord;
    switch (byte) {
    case cmdType: {
        Bytes out{cmdType};
        out.insert(out.end(), m_type.begin(), m_type.end());
        out.push_back(0);
        reply(BootReply::Type, std::move(out), atUs);
        break;
    }
    case cmdErase:
        std::fill(m_memory.begin(), m_memory.end(), 0xFF);
        m_erased = true;
        reply(BootReply::Erase, {cmdErase}, atUs + kEraseUs);
        break;
    case cmdAddress:
    case cmdBlock:
        m_command.push_back(byte);
        break;
    case cmdEnd:
        m_active = false;
        // Only a session that erased counts as a completed update; leaving without an erase starts
        // the application with no callback.
        if (m_erased) {
            ++m_updates;
            if (m_onCompleted)
                m_onCompleted(m_memory);
        }
        return false;
    default:
        // The wake-up word while the bootloader already runs (a second attempt after a
        // failed update) is answered again.
        if (byte == word[m_wakeMatched]) {
            if (++m_wakeMatched == word.size()) {
                m_wakeMatched = 0;
                reply(BootReply::Wake, {cmdReady}, atUs);
            }
        } else {
            // A mismatch restarts the matching, but keeps one matched byte when this byte equals
            // the word's first byte.
            m_wakeMatched = byte == word[0] ? 1 : 0;
        }
        break;
    }
    return true;
}

void SimBootloader::runCommand(std::int64_t atUs)
{
    if (m_command[0] == cmdAddress) {
        m_address = static_cast<std::uint32_t>(m_command[1]) << 24 | static_cast<std::uint32_t>(m_command[2]) << 16 |
                    static_cast<std::uint32_t>(m_command[3]) << 8 | m_command[4];
        return;
    }
    // The sum is taken in 64 bits so that an address near 2^32 cannot wrap past the check. For
    // example, with 32 768 bytes of memory, address 32 736 + 64 = 32 800 is refused with 0x15.
    if (static_cast<std::uint64_t>(m_address) + kBlockBytes > m_memory.size()) {
        reply(BootReply::Block, {kRefused}, atUs);
        return;
    }
    std::copy(m_command.begin() + 1, m_command.end(), m_memory.begin() + m_address);
    // Successive blocks land back to back without another address command.
    m_address += kBlockBytes;
    ++m_blocks;
    reply(BootReply::Block, {cmdBlock}, atUs + kProgramUs);
}

} // namespace lumo::sim
