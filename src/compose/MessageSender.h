#pragma once
#include "bus/BusMessage.h"
#include "compose/CommandHistory.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Titles of the command-file dialogs.
inline constexpr const char* kSaveCommandsTitle = "Uložit příkazy";
inline constexpr const char* kLoadCommandsTitle = "Načíst příkazy";
inline constexpr int kMaxRepeatCount = 19;
// The send packet counts its four header bytes and the message in one length byte.
inline constexpr std::size_t kSendHeaderBytes = 4;
inline constexpr std::size_t kMaxSentMessageBytes = 255 - kSendHeaderBytes;

// Send packet 17: [17, total length, repeat count, 0, message bytes...]. Nothing when
// the message is longer than kMaxSentMessageBytes.
std::optional<bus::Bytes> BuildSendPacket(const bus::Bytes& message, int repeatCount);
// The error box text for a message the send packet cannot carry.
std::string tooLongText(std::size_t messageBytes);

class ParamGrid;

// The fields of a message text that still hold the encoder's markers ("??", "????",
// "?"): none sends nothing for them, so the message would go out shorter than its
// Delka says. Named by the grid's titles when the text (label aside) has one word per
// grid column, as the grid's own text has; otherwise by position ("Typ", "Komu",
// "Odkud", "Delka", "UID", then "pole 5", "pole 6", ...). Empty when there is none.
std::vector<std::string> unfilledFields(std::string_view text, const ParamGrid* grid);
// The question asked before such a text goes out:
// "Zpráva obsahuje nevyplněná pole (Komu, UID) a odešla by zkrácená. Přesto vyslat?"
std::string unfilledFieldsQuestion(const std::vector<std::string>& fields);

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

    // Told of every message that went out (its bytes as written, the repeat count): the
    // log shows them as its own lines.
    void setSentEcho(std::function<void(const bus::Bytes&, int)> echo) { m_sentEcho = std::move(echo); }

    CommandHistory& history() { return m_history; }
    const CommandHistory& history() const { return m_history; }

private:
    base::Prompter& m_prompter;
    CommandHistory m_history;
    int m_repeatCount = kDefaultRepeatCount;
    std::function<void(const bus::Bytes&, int)> m_sentEcho;
};

} // namespace lumo::compose
