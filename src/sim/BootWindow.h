#pragma once
#include <cstddef>
#include <cstdint>

namespace lumo::sim {

// After a ping the configurator's bootloader listens for its wake-up word before the
// application answers. The window stays open for its length after the ping; once the
// word has begun, for as long as its bytes follow each other within kWakeGapUs. Times
// in microseconds of the shared clock.
class BootWindow {
public:
    // Longest pause between two bytes of the wake-up word.
    static constexpr std::int64_t kWakeGapUs = 50'000;

    // 0: the ping is answered at once.
    void setLengthUs(std::int64_t us) { m_lengthUs = us; }
    std::int64_t lengthUs() const { return m_lengthUs; }

    // A ping arrived at atUs.
    void open(std::int64_t atUs);
    bool isOpen() const { return m_untilUs >= 0; }
    // When it closes unless a byte of the word comes first.
    std::int64_t closesAtUs() const;
    void close();

    enum class Heard {
        WordByte, // the next byte of the word, in time
        Word,     // its last byte: the bootloader takes over (the window is closed)
        Other,    // anything else: the window closes, the byte is the application's
    };
    // A host byte arriving at atUs while the window is open.
    Heard hear(std::uint8_t byte, std::int64_t atUs);

private:
    std::int64_t m_lengthUs = 5'000;
    std::int64_t m_untilUs = -1; // listening until then
    std::size_t m_matched = 0;   // bytes of the word heard so far
    std::int64_t m_lastUs = 0;   // when the last of them came
};

} // namespace lumo::sim
