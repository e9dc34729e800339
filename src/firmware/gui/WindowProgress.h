#pragma once
#include "firmware/UpdateProgress.h"

#include <QObject>

#include <memory>

namespace lumo::firmware {

class TProgressForm;

// The update's progress in TProgressForm: Gauge2 hidden, Gauge1 counting the blocks, the
// window shown from begin to end. Pending events are let through on every report (about
// every millisecond while the update waits): that repaints the windows and delivers
// "Stop", which hides the window. Between begin and end, the user's input to the
// program's other windows (clicks, keys, shortcuts, closing) is swallowed, so that no
// other handler can reach the link in the middle of the dialogue; boxes shown meanwhile,
// before and after stay usable.
class WindowProgress final : public UpdateProgress {
public:
    explicit WindowProgress(TProgressForm& form);
    ~WindowProgress() override;

    void begin(int blocks) override;
    void blockWritten(int done) override;
    void idle() override;
    bool stillWanted() override;
    void end() override;

private:
    class InputGate;
    TProgressForm& m_form;
    std::unique_ptr<InputGate> m_gate;
};

} // namespace lumo::firmware
