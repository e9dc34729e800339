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
};

// A timer that only keeps the flag: for tests and for loops that tick by themselves.
class FlagTimer final : public ReceiveTimer {
public:
    void setEnabled(bool on) override { m_enabled = on; }
    bool enabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
};

} // namespace lumo::link
