#pragma once
#include "bus/BusMessage.h"
#include "compose/CommandHistory.h"

#include <cstddef>
#include <optional>
#include <string>

namespace lumo::base {
class Prompter;
}
namespace lumo::link {
class ConfiguratorLink;
class Discovery;
class ReceiveTimer;
} // namespace lumo::link

namespace lumo::compose {

inline constexpr int kDefaultRepeatCount = 5;
inline constexpr int kMaxRepeatCount = 19;
// The send packet counts its four header bytes and the message in one length byte.
inline constexpr std::size_t kSendHeaderBytes = 4;
inline constexpr std::size_t kMaxSentMessageBytes = 255 - kSendHeaderBytes;

// Send packet 17: [17, total length, repeat count, 0, message bytes...]. Nothing when
// the message is longer than kMaxSentMessageBytes.
std::optional<bus::Bytes> BuildSendPacket(const bus::Bytes& message, int repeatCount);
// The error box text for a message the send packet cannot carry.
std::string tooLongText(std::size_t messageBytes);

// The configurator's parts a send works with, as they are at the moment of sending.
struct SendLink {
    link::ConfiguratorLink* link = nullptr;
    link::Discovery* discovery = nullptr; // the scan when no device is open
    link::ReceiveTimer* timer = nullptr;  // Timer1, held off for the write
};

enum class SendResult {
    Sent,
    NoDevice,    // none open and the scan found none: nothing sent, history unchanged
    TooLong,     // refused with an error box; the text joined the history
    DriverError, // the write failed; its text was shown, or left for the receive loop while receiving
};

// "Vyšli" and what goes with it: the history of sent texts with its command files, and
// the repeat count that travels with every message. Boxes and dialogs go through the
// prompter.
class MessageSender {
public:
    explicit MessageSender(base::Prompter& prompter) : m_prompter(prompter) {}

    // Sends one text: connects by the scan when no device is open; holds the receive
    // timer off for the write; the text joins the history (labels included, once);
    // the bytes after the label go out in packet 17 with the repeat count. No answer
    // is awaited.
    SendResult VysliButtonClick(const std::string& text, const SendLink& parts);

    // "Uložit příkazy" / "Načíst příkazy": the history to and from a command file. A file
    // that cannot be written or read is reported in an error box; loading then leaves
    // the history as it was.
    void SaveBtnClick();
    void OpenBtnClick();

    // Asks for the repeat count (1..19); other answers and cancelling change nothing.
    void MenuOpakovatClick();
    int RepeatCount() const { return m_repeatCount; }
    // Sets the count when it lies in 1..19; false (and no change) otherwise.
    bool setRepeatCount(int count);
    // "Opakovat = 5"
    std::string menuOpakovatCaption() const;

    CommandHistory& history() { return m_history; }
    const CommandHistory& history() const { return m_history; }

private:
    base::Prompter& m_prompter;
    CommandHistory m_history;
    int m_repeatCount = kDefaultRepeatCount;
};

} // namespace lumo::compose
