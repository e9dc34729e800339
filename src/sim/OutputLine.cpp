/*
 * Queues bytes for the host, each stamped with the moment its last bit arrives. send appends them
 * in rising time order, so available counts a prefix of the queue and read pops that prefix.
 */
#include "sim/OutputLine.h"

#include <algorithm>

namespace lumo::sim {

// Rounds 10 bits of line time up to whole microseconds: at 57 600 Bd, 10 057 599 / 57 600 gives
// 174 µs per byte.
std::int64_t OutputLine::byteUs() const { return m_baud == 0 ? 0 : (10'000'000 + m_baud - 1) / m_baud; }

void OutputLine::send(const std::vector<std::uint8_t>& bytes, std::int64_t atUs)
{
    const std::int64_t perByte = byteUs();
    // A line still busy with earlier bytes delays the start, so a later answer never overlaps an
    // earlier one.
    std::int64_t t = std::max(atUs, m_freeAtUs);
    for (std::uint8_t b : bytes) {
        t += perByte;
        m_out.push_back({b, t});
    }
    m_freeAtUs = t;
}

std::size_t OutputLine::available(std::int64_t nowUs) const
{
    std::size_t n = 0;
    while (n < m_out.size() && m_out[n].atUs <= nowUs)
        ++n;
    return n;
}

std::size_t OutputLine::read(std::uint8_t* destination, std::size_t max, std::int64_t nowUs)
{
    const std::size_t n = std::min(available(nowUs), max);
    for (std::size_t i = 0; i < n; ++i) {
        destination[i] = m_out.front().value;
        m_out.pop_front();
    }
    return n;
}

void OutputLine::purge(std::int64_t nowUs)
{
    m_out.clear();
    m_freeAtUs = std::min(m_freeAtUs, nowUs);
}

} // namespace lumo::sim
