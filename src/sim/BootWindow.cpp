/*
 * Tracks whether the bootloader's window is open and how much of the wake-up word has arrived in
 * time.
 */
#include "sim/BootWindow.h"

#include "bus/DeviceConstants.h"

namespace lumo::sim {

void BootWindow::open(std::int64_t atUs)
{
    m_untilUs = atUs + m_lengthUs;
    m_matched = 0;
}

std::int64_t BootWindow::closesAtUs() const { return m_matched > 0 ? m_lastUs + kWakeGapUs : m_untilUs; }

void BootWindow::close()
{
    m_untilUs = -1;
    m_matched = 0;
}

BootWindow::Heard BootWindow::hear(std::uint8_t byte, std::int64_t atUs)
{
    const auto& word = bus::kBootloaderWakeWord;
    // Before the first byte the deadline is the window's end; after it, each byte must come within
    // kWakeGapUs of the one before.
    const bool inTime = m_matched > 0 ? atUs - m_lastUs <= kWakeGapUs : atUs <= m_untilUs;
    if (!inTime || byte != word[m_matched]) {
        close();
        return Heard::Other;
    }
    m_lastUs = atUs;
    if (++m_matched < word.size())
        return Heard::WordByte;
    close();
    return Heard::Word;
}

} // namespace lumo::sim
