#pragma once
#include "base/Prompter.h"
#include "link/ConfiguratorLink.h"
#include "link/ConnectionState.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveTimer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumo::link {

class Discovery;

inline constexpr const char* kFtdiErrorText = "Chyba FTDI";

// Receiving: "Přijímat" enables the 50 ms timer; every tick reads the configurator's
// responses until its queue is empty, logging bus messages and link events, and polls
// for more traffic with [8, 2]. A driver failure stops receiving and closes the link.
//
// A pass that is still busy after 20 ms of work hands control back (once the response it
// is reading is done) and asks the timer for an immediate continuation, so that a
// flooding bus never holds the program, window or terminal, for long; the bytes on the
// wire are the same as if the pass had run on.
//
// When the link fails while receiving, the loss is said once: the driver's error box
// (shown last, so that ticks that come while it is open carry on), one log line with
// the reason in words, the port and the time, and linkClosed for a recording; the
// device list and FirmwareLabel are cleared. With reconnecting on, the timer then keeps
// ticking and every second the same configurator is looked for (Discovery::reconnect),
// silently; when it is back, or the user connected meanwhile, a log line says after how
// long and receiving goes on with nothing purged. "Přijímat" looks at once, "Zastavit"
// ends the search.
class ReceiveLoop {
public:
    // How often a lost configurator is looked for.
    static constexpr std::int64_t kSearchIntervalMs = 1000;

    ReceiveLoop(ConfiguratorLink& link, ReceiveTimer& timer, ReceiveLog& log, Discovery& discovery);

    // "Přijímat": connects first when no device is open; looks for a lost one at once.
    void PrijimatButtonClick();
    // "Zastavit": also ends the search for a lost configurator.
    void ZastavitButtonClick();
    // One tick of the timer.
    void Timer1Timer();

    // Whether a configurator lost while receiving is looked for until it is back (off
    // by default: receiving ends with the loss).
    void setReconnect(bool on) { m_reconnect = on; }
    bool reconnecting() const { return m_reconnect; }
    // Lost while receiving and being looked for (a search ends with the timer, whoever
    // stops it).
    bool lost() const { return m_lost && m_timer.enabled(); }
    // The configurator was lost and has not been found since, whether or not the timer
    // still runs.
    bool searching() const { return m_lost; }
    ConnectionState connectionState() const;
    // Told the new state whenever it changes through the loop or publishState finds it
    // changed.
    void setStateListener(std::function<void(const ConnectionState&)> listener) { m_listener = std::move(listener); }
    // Tells the listener when the state differs from what it was last told.
    void publishState();
    // Reads and handles responses until the driver's receive queue stays empty, the
    // timer is disabled, or its time slice is used up (then it asks for a continuation).
    void ReceivePass();

    bool receiving() const { return m_timer.enabled(); }
    ReceiveTimer& timer() { return m_timer; }

private:
    // The link failed while receiving: closes it and says so once (boxText in a box with
    // the given button); then looks for the configurator when reconnecting.
    void linkLost(const std::string& boxText, base::PromptButtons buttons);
    // While lost: a search when a second has passed, or the return when a device is open.
    void searchTick();
    void searchNow();
    void restored();
    // Reads up to n payload bytes into the buffer within 20 ms; returns the count.
    int readPayload(int n);
    // One response after its code byte, then the poll when the queue ran empty.
    void handleResponse(std::uint8_t code);
    void handleBusMessage();
    void handleCollision();
    void handleIButton();

    ConfiguratorLink& m_link;
    ReceiveTimer& m_timer;
    ReceiveLog& m_log;
    Discovery& m_discovery;
    PacketBuffer m_buffer{};
    std::string m_line;

    bool m_reconnect = false;
    bool m_lost = false;
    std::int64_t m_lostAtMs = 0;
    std::int64_t m_lastSearchMs = 0;
    std::function<void(const ConnectionState&)> m_listener;
    ConnectionState m_told;
};

} // namespace lumo::link
