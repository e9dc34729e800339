#include "firmware/FirmwareUpdate.h"

#include "base/Clock.h"
#include "base/ShownText.h"
#include "bus/DeviceConstants.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

namespace lumo::firmware {

namespace {
// What the type report is read with: one driver read of up to this many bytes.
constexpr int kTypeReadBytes = 1023;
constexpr std::size_t kMaxTypeChars = 255;
// Longest wait in the driver between two idle() calls, ms.
constexpr std::int64_t kIdleSliceMs = 10;
// A wait that ended this long after the last idle() calls it once more, ms.
constexpr std::int64_t kIdleBeforeStepMs = 2;
} // namespace

BlockRange BlocksOf(const FirmwareImage& image)
{
    return {image.LowestAddress / boot::kBlockSize, image.EndAddress / boot::kBlockSize};
}

FirmwareUpdate::FirmwareUpdate(link::ConfiguratorLink& link, UpdateProgress& progress)
    : m_link(link), m_progress(progress)
{
}

void FirmwareUpdate::pause(int ms)
{
    base::Clock& clock = m_link.clock();
    const std::int64_t start = clock.tickMs();
    while (clock.tickMs() - start < ms) {
        clock.sleepMs(1);
        idle();
    }
}

void FirmwareUpdate::send(std::initializer_list<std::uint8_t> bytes) { link::SendBytes(m_link, bytes); }

void FirmwareUpdate::idle()
{
    m_lastIdleMs = m_link.clock().tickMs();
    m_progress.idle();
}

int FirmwareUpdate::WaitByte(int timeoutMs)
{
    base::Clock& clock = m_link.clock();
    const std::int64_t start = clock.tickMs();
    for (;;) {
        // The driver wakes us when the byte comes; the wait is cut where idle() is due,
        // so that the window gets its events however the waits follow each other. The
        // byte is looked for before the time is: one that came while the window was
        // busy in idle() still counts.
        const std::int64_t asked = clock.tickMs();
        const std::int64_t left = timeoutMs - (asked - start);
        const std::int64_t untilIdle = m_lastIdleMs + kIdleSliceMs - asked;
        const std::int64_t wait = std::clamp<std::int64_t>(std::min(left, untilIdle), 0, kIdleSliceMs);
        std::uint8_t byte = 0;
        if (m_link.ReadBytesWithin(&byte, 1, static_cast<std::uint32_t>(wait)) == 1) {
            // The step after may be a long send (a block takes 11 ms on the line): the
            // window gets its events now unless it just had them.
            if (clock.tickMs() - m_lastIdleMs >= kIdleBeforeStepMs)
                idle();
            return byte;
        }
        if (clock.tickMs() - start >= timeoutMs)
            return -1;
        // A driver that failed returns at once: no spinning on it.
        if (clock.tickMs() - asked < wait)
            clock.sleepMs(1);
        if (clock.tickMs() - m_lastIdleMs >= kIdleSliceMs)
            idle();
    }
}

std::string FirmwareUpdate::BootloaderUpdate(const FirmwareImage& image, const std::string& expectedType)
{
    if (!link::LinkIsOpen(m_link))
        return kLinkClosedText;
    const BlockRange blocks = BlocksOf(image);
    m_progress.begin(blocks.count());
    m_lastIdleMs = m_link.clock().tickMs();

    // A stop asked for before the erase (while connecting, too) leaves the device as it
    // was: a woken bootloader is sent the end byte, so the firmware it holds runs again.
    // Asked between the steps, not inside their waits, so a reply never stays unread.
    auto stopBeforeErase = [this](bool bootloaderAwake) {
        if (m_progress.stillWanted())
            return false;
        if (bootloaderAwake)
            send({boot::kEnd});
        return true;
    };

    // Wake: after the ping the configurator's bootloader listens for its wake-up word
    // only briefly, hence a busy pause of 2 ms rather than a sleep.
    link::PurgeLink(m_link);
    pause(kPurgePauseMs);
    link::PurgeLink(m_link);
    if (stopBeforeErase(false))
        return kStoppedUntouchedText;
    link::SendPacket(m_link, link::makePacket({link::pktPing, 2}));
    base::BusyWait(m_link.clock(), kPingPauseTicks);
    link::SendBytes(m_link, bus::kBootloaderWakeWord.data(), static_cast<int>(bus::kBootloaderWakeWord.size()));
    switch (WaitByte(kWakeTimeoutMs)) {
    case -1:
        return kBootloaderSilentText;
    case boot::kNotPresent:
        return kNoBootloaderText;
    case boot::kReady:
        break;
    default:
        return kBootloaderWrongText;
    }
    if (stopBeforeErase(true))
        return kStoppedUntouchedText;

    // Type: one byte that says nothing, then the text up to its zero.
    send({boot::kReportType});
    const std::int64_t asked = m_link.clock().tickMs();
    WaitByte(kTypeTimeoutMs);
    pause(kTypeSettleMs);
    std::array<std::uint8_t, kTypeReadBytes> answer{};
    int got = m_link.ReadBytes(answer.data(), kTypeReadBytes);
    // A text still on its way when the pause is over (a slow line, a busy machine) is
    // read on to its zero within the type's time-out, so that it is not taken for
    // another device's.
    while (std::find(answer.begin(), answer.begin() + got, 0) == answer.begin() + got && got < kTypeReadBytes &&
           m_link.clock().tickMs() - asked < kTypeTimeoutMs) {
        if (m_link.BytesWaiting() > 0) {
            got += m_link.ReadBytes(answer.data() + got, kTypeReadBytes - got);
        } else {
            m_link.clock().sleepMs(1);
            idle();
        }
    }
    if (got <= 0)
        return kNoTypeText;
    const auto textEnd = std::find(answer.begin(), answer.begin() + got, 0);
    const std::string reported(answer.begin(),
                               answer.begin() + std::min<std::ptrdiff_t>(textEnd - answer.begin(), kMaxTypeChars));
    if (reported != expectedType) {
        send({boot::kEnd});
        // The device's bytes are shown escaped: a control character or a byte of some
        // one-byte code page would reach a box or a terminal as it is.
        return kWrongDevicePrefix + expectedType + kWrongDeviceAnswer + base::shownText(reported);
    }
    if (stopBeforeErase(true))
        return kStoppedUntouchedText;

    send({boot::kErase});
    const int erased = WaitByte(kEraseTimeoutMs);
    if (erased < 0)
        return kEraseSilentText;
    if (erased != boot::kErase)
        return kEraseWrongPrefix + std::to_string(erased);
    // A stop asked for during the erase ends the update before the first block.
    if (!m_progress.stillWanted())
        return kStoppedText;

    const std::uint32_t start = static_cast<std::uint32_t>(blocks.first) * boot::kBlockSize;
    send({boot::kSetAddress, static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
          static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)});

    std::array<std::uint8_t, 1 + boot::kBlockSize> block{};
    block[0] = boot::kWriteBlock;
    for (std::int32_t b = blocks.first; b <= blocks.last; ++b) {
        // Bytes past the image (only with an image size that is no multiple of 64) go as
        // erased flash.
        const std::size_t from = static_cast<std::size_t>(b) * boot::kBlockSize;
        for (std::size_t i = 0; i < boot::kBlockSize; ++i)
            block[1 + i] = from + i < image.bytes.size() ? image.bytes[from + i] : 0xFF;
        link::SendBytes(m_link, block.data(), static_cast<int>(block.size()));
        const int reply = WaitByte(kBlockTimeoutMs);
        if (reply < 0) {
            char address[16];
            std::snprintf(address, sizeof address, "%06X", static_cast<unsigned>(from));
            return kBlockSilentPrefix + std::string(address);
        }
        if (reply != boot::kWriteBlock)
            return kBlockWrongPrefix + std::to_string(reply);
        m_progress.blockWritten(b - blocks.first + 1);
        if (!m_progress.stillWanted())
            return kStoppedText;
    }
    send({boot::kEnd});
    return {};
}

} // namespace lumo::firmware
