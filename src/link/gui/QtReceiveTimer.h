#pragma once
#include "link/ReceiveTimer.h"

#include <QObject>

class QTimer;

namespace lumo::link {

// The receive timer over the window's QTimer (Timer1). Whoever owns it connects the
// QTimer's timeout, calls beginTick first on every tick and then ReceiveLoop::Timer1Timer;
// everyone else stops or starts receiving through the ReceiveTimer interface only.
//
// The QTimer itself carries the continuation: it is restarted with no delay, so the next
// tick comes as soon as the event loop has painted and handled its input, and ticks can
// never overlap. The first tick after that puts the period back. Stopping the timer
// (Zastavit, sending, a failure) drops a pending continuation with it.
//
// A child of the QTimer it drives, so it goes with it.
class QtReceiveTimer final : public QObject, public ReceiveTimer {
    Q_OBJECT
public:
    explicit QtReceiveTimer(QTimer* timer);

    void setEnabled(bool on) override;
    bool enabled() const override;
    void continueSoon() override;
    // Called at the start of every tick: a continuation's zero delay back to the period.
    void beginTick();

    QTimer* timer() const { return m_timer; }

private:
    QTimer* m_timer;
    int m_period; // ms, the QTimer's interval when it was given
};

} // namespace lumo::link
