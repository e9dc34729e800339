#pragma once
#include "firmware/UpdateProgress.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace lumo::base {
class Clock;
}

namespace lumo::firmware {

class TProgressForm;

// The update's progress in TProgressForm: Gauge2 hidden, Gauge1 counting the blocks, the
// window shown from begin to end. Pending events are let through on every report (about
// every millisecond while the update waits): that repaints the windows and delivers
// "Stop", which hides the window. The gauge moves at most every kGaugeStepMs of the
// clock (a repaint after each block made the update slower), and always to the last
// block and at the end, so that what it shows when it stops is the count written. Between
// begin and end, the user's input to the
// program's other windows (clicks, keys, shortcuts, closing) is swallowed, so that no
// other handler can reach the link in the middle of the dialogue; boxes shown meanwhile,
// before and after stay usable.
class WindowProgress final : public UpdateProgress {
public:
    // The gauge's pace is kept on `clock`, the link's.
    WindowProgress(TProgressForm& form, base::Clock& clock);
    ~WindowProgress() override;

    void begin(int blocks) override;
    void blockWritten(int done) override;
    void idle() override;
    bool stillWanted() override;
    void end() override;

    // Shortest time between two moves of the gauge, ms.
    static constexpr std::int64_t kGaugeStepMs = 100;

private:
    class InputGate;
    // Gauge1 to the blocks written, when it is time or `now` says so.
    void moveGauge(bool now);

    TProgressForm& m_form;
    base::Clock& m_clock;
    int m_blocks = 0;
    int m_done = 0;
    std::int64_t m_movedMs = 0;
    std::unique_ptr<InputGate> m_gate;
};

} // namespace lumo::firmware
