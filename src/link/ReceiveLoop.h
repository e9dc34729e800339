#pragma once
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveTimer.h"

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
class ReceiveLoop {
public:
    ReceiveLoop(ConfiguratorLink& link, ReceiveTimer& timer, ReceiveLog& log, Discovery& discovery);

    // "Přijímat": connects first when no device is open.
    void PrijimatButtonClick();
    // "Zastavit".
    void ZastavitButtonClick();
    // One tick of the timer.
    void Timer1Timer();
    // Reads and handles responses until the driver's receive queue stays empty, the
    // timer is disabled, or its time slice is used up (then it asks for a continuation).
    void ReceivePass();

    bool receiving() const { return m_timer.enabled(); }
    ReceiveTimer& timer() { return m_timer; }

private:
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
};

} // namespace lumo::link
