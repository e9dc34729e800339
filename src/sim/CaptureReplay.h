#pragma once
#include "bus/CaptureFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumo::sim {

// The bus messages of a recorded capture, due one after another with their original
// spacing (speed times faster), for the simulated configurator to forward as if its
// bus carried them again. The spacing is the bus's own where the configurator reported
// it (the hardware time before a message, in ms), else the difference of the PC times.
//
// The time between recordings (a capture may hold several, one after another) is not
// played, and no pause is played longer than maxGap: a longer one is shortened to it,
// and the handler set with setOnGapShortened hears of it.
//
// Playing starts when the host starts receiving: kLeadMs after the host purged what the
// configurator had sent it, unless a request other than a poll, a wait-done or a send
// follows that purge (then the host is still connecting, and the next purge counts).
// Status lines and link failures of the capture are the host's own and are not played;
// a message that was cut short when it was recorded is left out.
class CaptureReplay {
public:
    static constexpr std::int64_t kLeadMs = 50;

    static constexpr double kDefaultMaxGapSeconds = 2.0;

    struct Item {
        std::vector<std::uint8_t> message;
        std::int32_t hwDelta = -1; // the recorded hardware time, -1 none
        std::int64_t atUs = 0;     // when it is due, on the simulation's clock
        std::uint64_t number = 0;  // 1 for the first message played
        // The pause before it as it would have played (speed applied), when that was
        // longer than the limit and shortened to it; 0 otherwise.
        std::int64_t shortenedFromUs = 0;
    };

    // Reads the capture as it plays. Throws base::FileError when it cannot be read.
    // speed > 0; maxGapSeconds > 0, the longest pause played.
    CaptureReplay(const std::string& path, double speed, double maxGapSeconds = kDefaultMaxGapSeconds);
    ~CaptureReplay();

    // Called from next() with a message whose pause was shortened, as it is handed out.
    void setOnGapShortened(std::function<void(const Item&)> handler) { m_onGapShortened = std::move(handler); }

    void hostPurged(std::int64_t nowUs);
    void hostRequest(std::int64_t nowUs);

    // The next message due by nowUs, in capture order; false when none is due (yet).
    bool next(std::int64_t nowUs, Item& item);

    bool started() const { return m_started; }
    // Every message has been handed out.
    bool finished() const { return !m_havePending; }
    std::uint64_t played() const { return m_played; }
    std::uint64_t leftOut() const { return m_leftOut; }
    // Pauses shortened to the limit so far.
    std::uint64_t gapsShortened() const { return m_gapsShortened; }
    std::int64_t maxGapUs() const { return m_maxGapUs; }
    // The capture's unreadable lines so far (see bus::CaptureReader).
    const bus::CaptureReader& reader() const { return *m_reader; }

private:
    void fetch();

    std::unique_ptr<bus::CaptureReader> m_reader;
    double m_speed;
    std::int64_t m_maxGapUs;
    std::function<void(const Item&)> m_onGapShortened;
    bus::CaptureEvent m_event;
    bool m_havePending = false;
    Item m_pending;
    double m_playUs = 0;           // when the pending message plays, after the first one
    std::int64_t m_lastPcUs = -1;  // PC time of the message before
    bool m_newRecording = false;   // a recording's header since the message before
    std::uint64_t m_fetched = 0;
    std::uint64_t m_gapsShortened = 0;
    bool m_armed = false;
    std::int64_t m_armedUs = 0;
    bool m_started = false;
    std::int64_t m_startUs = 0;
    std::uint64_t m_played = 0;
    std::uint64_t m_leftOut = 0;
};

} // namespace lumo::sim
