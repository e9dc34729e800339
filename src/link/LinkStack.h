#pragma once
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/FtDriver.h"
#include "link/HardwareSettings.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"

#include <memory>

namespace lumo::base {
class Clock;
class Prompter;
} // namespace lumo::base

namespace lumo::link {

// What a link stack talks to the outside through. Each must outlive the stack. A null
// view, timer or log is replaced by one the stack keeps: a device list in memory, a timer
// that only keeps its flag, a log that drops what it is given (for commands that connect
// and ask, but never receive).
struct LinkSeams {
    base::Prompter& prompter;        // every box: driver errors, warnings, the settings dialog
    base::Clock& clock;
    DiscoveryView* view = nullptr;   // the device list, FirmwareLabel, the mode, IDEdit
    ReceiveTimer* timer = nullptr;   // Timer1: receiving exactly while it is enabled
    ReceiveLog* log = nullptr;       // where received traffic goes
};

// The configurator connection in one piece, as the window, the command line and tests
// all use it: the driver, the link over it, the hardware settings, discovery and the
// receive loop, each made over the ones before it.
//
// Tear-down runs the other way: a device still open is closed quietly (no box) while
// the driver is there, then the loop, discovery, settings, link and last the driver
// go. The timer is the owner's: stop receiving before the stack goes.
class LinkStack {
public:
    LinkStack(std::unique_ptr<FtDriver> driver, const LinkSeams& seams);
    ~LinkStack();
    LinkStack(const LinkStack&) = delete;
    LinkStack& operator=(const LinkStack&) = delete;

    FtDriver& driver() { return *m_driver; }
    ConfiguratorLink& link() { return m_link; }
    HardwareSettings& settings() { return m_settings; }
    Discovery& discovery() { return m_discovery; }
    DiscoveryView& view() { return m_view; }
    ReceiveLoop& loop() { return m_loop; }
    const ReceiveLoop& loop() const { return m_loop; }

    bool isOpen() const;
    // Closes an open device quietly and tells the state listener the change. Receiving
    // is left to the owner (the timer may belong to a window being torn down).
    void close();

    enum class OpenResult {
        Opened,   // open, with the configurator's port profile
        NotFound, // the devices were listed; none is a configurator
        Failed,   // a driver call failed (its error was reported)
    };
    // Opens the first listed configurator with its port profile and nothing more: no
    // identification, DevID or mode, as a single request (ping, info) needs it.
    OpenResult openFirstConfigurator();

private:
    // Received traffic of a stack that was given no log.
    class DroppedLog final : public ReceiveLog {
    public:
        void LogBusMessage(const std::uint8_t*, std::size_t, std::int32_t) override {}
        void AppendLogLine(std::string_view) override {}
        void ScrollToEnd() override {}
    };

    std::unique_ptr<FtDriver> m_driver;
    MemoryDiscoveryView m_ownView;
    FlagTimer m_ownTimer;
    DroppedLog m_ownLog;
    ConfiguratorLink m_link;
    DiscoveryView& m_view;
    HardwareSettings m_settings;
    Discovery m_discovery;
    ReceiveLoop m_loop;
};

} // namespace lumo::link
