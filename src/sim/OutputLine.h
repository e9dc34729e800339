#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace lumo::sim {

// The configurator's line towards the host: what it sends goes out one thing after
// another (nothing overtakes an earlier answer) and each byte can be read from the
// moment its last bit has arrived. Times in microseconds of the shared clock.
class OutputLine {
public:
    // 0: bytes move instantly. Otherwise each byte takes 10 bits of line time.
    void setBaud(std::uint32_t baud) { m_baud = baud; }
    // Line time of one byte (start bit, 8 data bits, stop bit), 0 when instant.
    std::int64_t byteUs() const;

    // The bytes go out from atUs, or after what is still on the line.
    void send(const std::vector<std::uint8_t>& bytes, std::int64_t atUs);
    // Bytes readable at nowUs; read takes at most max of them.
    std::size_t available(std::int64_t nowUs) const;
    std::size_t read(std::uint8_t* destination, std::size_t max, std::int64_t nowUs);
    // When count bytes (count >= 1) not read yet are readable; -1 when fewer are on the line.
    std::int64_t readableAtUs(std::size_t count) const { return m_out.size() < count ? -1 : m_out[count - 1].atUs; }
    // When the last byte sent has left the line.
    std::int64_t freeAtUs() const { return m_freeAtUs; }

    // The host purged its receive side: what was sent is gone, and what is still under
    // way no longer holds the line.
    void purge(std::int64_t nowUs);
    // The device vanished: what was sent is lost.
    void drop() { m_out.clear(); }
    // Power-on: an idle line.
    void resetTiming() { m_freeAtUs = 0; }

private:
    struct OutByte {
        std::uint8_t value;
        std::int64_t atUs; // readable from then on
    };
    std::deque<OutByte> m_out;
    std::int64_t m_freeAtUs = 0;
    std::uint32_t m_baud = 0;
};

} // namespace lumo::sim
