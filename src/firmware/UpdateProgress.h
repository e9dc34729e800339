#pragma once

namespace lumo::firmware {

// Where the bootloader update shows its progress: the progress window with Gauge1 and
// "Stop" in the program, a text bar in lumo-cli, a recorder in tests. Everything runs on
// the caller's thread; the window lets pending events through in begin, blockWritten and
// idle, and nowhere else.
class UpdateProgress {
public:
    virtual ~UpdateProgress() = default;
    // The dialogue starts: Gauge2 hidden, Gauge1 at 0 of `blocks`, the window shown.
    virtual void begin(int blocks) = 0;
    // `done` blocks (1..blocks) are written and acknowledged.
    virtual void blockWritten(int done) = 0;
    // The update is waiting for the device (called at least every 10 ms while it waits
    // for a reply, about every millisecond while it pauses).
    virtual void idle() = 0;
    // False once the user asked to stop ("Stop", the window closed, Ctrl+C), and from
    // then on. Asked between the steps before the erase and around each block.
    virtual bool stillWanted() = 0;
    // The update has ended, whatever the outcome: the window is hidden.
    virtual void end() = 0;
};

// Shows nothing and never stops.
class NoProgress final : public UpdateProgress {
public:
    void begin(int) override {}
    void blockWritten(int) override {}
    void idle() override {}
    bool stillWanted() override { return true; }
    void end() override {}
};

} // namespace lumo::firmware
