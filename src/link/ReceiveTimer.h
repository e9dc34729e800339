#pragma once

namespace lumo::link {

// The receive timer's period: one receive pass every 50 ms while receiving.
inline constexpr int kReceiveTickMs = 50;

// The 50 ms receive timer (Timer1). The program is receiving exactly while it is
// enabled; whoever owns it calls ReceiveLoop::Timer1Timer on every tick.
class ReceiveTimer {
public:
    virtual ~ReceiveTimer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // A pass that handed control back with traffic still waiting asks for the next tick
    // at once (as soon as the owner's event loop has had its turn) instead of a whole
    // period later. Disabling the timer cancels the request. A timer that cannot do this
    // simply ticks at its period.
    virtual void continueSoon() {}
};

// A timer that only keeps the flag: for tests and for loops that tick by themselves.
// A requested continuation is remembered until takeContinuation.
class FlagTimer : public ReceiveTimer {
public:
    void setEnabled(bool on) override
    {
        m_enabled = on;
        if (!on)
            m_continue = false;
    }
    bool enabled() const override { return m_enabled; }
    void continueSoon() override { m_continue = m_enabled; }
    // Whether a continuation was asked for since the last call; clears the request.
    bool takeContinuation()
    {
        const bool c = m_continue;
        m_continue = false;
        return c;
    }

private:
    bool m_enabled = false;
    bool m_continue = false;
};

} // namespace lumo::link
