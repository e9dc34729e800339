/*
 * Adapts a QTimer to ReceiveTimer: continueSoon restarts an active timer with no delay, and
 * beginTick puts back the interval read at construction.
 */
#include "link/gui/QtReceiveTimer.h"

#include <QTimer>

namespace lumo::link {

QtReceiveTimer::QtReceiveTimer(QTimer* timer) : QObject(timer), m_timer(timer), m_period(timer->interval()) {}

void QtReceiveTimer::setEnabled(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool QtReceiveTimer::enabled() const { return m_timer->isActive(); }

void QtReceiveTimer::continueSoon()
{
    if (m_timer->isActive())
        m_timer->start(0);
}

void QtReceiveTimer::beginTick()
{
    if (m_timer->interval() != m_period && m_timer->isActive())
        m_timer->start(m_period);
}

} // namespace lumo::link
