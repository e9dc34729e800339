/*
 * Turns a composed message text into a send on the configurator link and keeps the history of sent
 * texts and the repeat count. Before sending, unfilledFields splits the text after its label into
 * words and names each word that still holds a '?' marker. VysliButtonClick opens a link through
 * discovery when none is open and pauses the receive timer. It then adds the text to the history,
 * wraps the bytes in BuildSendPacket and reports errors through the prompter. The save and open
 * handlers move the history to and from a file picked in a prompter dialog.
 */
#include "compose/MessageSender.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "base/Utf8Path.h"
#include "compose/MessageText.h"
#include "compose/ParamGrid.h"
#include "compose/ValueSyntax.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/HostProtocol.h"
#include "link/ReceiveTimer.h"

#include <algorithm>
#include <iterator>

namespace lumo::compose {

namespace {
// Both command-file dialogs share this title, filter and ".txt" default; only saving adds the
// overwrite question afterwards.
base::FileDialogSpec commandFileDialog(const char* title, const char* filter)
{
    base::FileDialogSpec dialog;
    dialog.title = title;
    dialog.filter = filter;
    dialog.defaultExtension = ".txt";
    return dialog;
}
} // namespace

std::vector<std::string> unfilledFields(std::string_view text, const ParamGrid* grid)
{
    std::vector<std::string_view> words;
    const std::string_view body = withoutLabel(text);
    // Runs of spaces give empty pieces, which are skipped; end clamps npos to the size, so "01
    // FE" yields the two words "01" and "FE".
    for (std::size_t i = 0; i < body.size();) {
        const auto end = std::min(body.find(' ', i), body.size());
        if (end > i)
            words.push_back(body.substr(i, end - i));
        i = end + 1;
    }
    static constexpr const char* kHeader[] = {"Typ", "Komu", "Odkud", "Delka", "UID"};
    // Word i stands for grid column i only when the counts match exactly; any other count names
    // fields by position.
    const bool byGrid = grid && static_cast<std::size_t>(grid->colCount()) == words.size();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].find('?') == std::string_view::npos)
            continue;
        // An empty grid title falls back to the position name, "Typ".."UID" for words 0..4 and
        // "pole 5" onward after them.
        if (byGrid && !grid->title(static_cast<int>(i)).empty())
            out.push_back(grid->title(static_cast<int>(i)));
        else if (i < std::size(kHeader))
            out.emplace_back(kHeader[i]);
        else
            out.push_back("pole " + std::to_string(i));
    }
    return out;
}

std::string unfilledFieldsQuestion(const std::vector<std::string>& fields)
{
    std::string list;
    for (const auto& f : fields)
        list += (list.empty() ? "" : ", ") + f;
    return "Zpráva obsahuje nevyplněná pole (" + list + ") a odešla by zkrácená. Přesto vyslat?";
}

std::optional<bus::Bytes> BuildSendPacket(const bus::Bytes& message, int repeatCount)
{
    if (message.size() > kMaxSentMessageBytes)
        return std::nullopt;
    // The length byte counts the four header bytes too: a 7-byte message gives 11 (0x0B), and the
    // 251-byte limit keeps the total at 255 or below.
    bus::Bytes packet{link::pktSend, static_cast<std::uint8_t>(kSendHeaderBytes + message.size()),
                      static_cast<std::uint8_t>(repeatCount), 0};
    packet.insert(packet.end(), message.begin(), message.end());
    return packet;
}

std::string tooLongText(std::size_t messageBytes)
{
    return "Zprávu nelze vyslat: má " + std::to_string(messageBytes) + " bajtů, konfigurátor přenese nejvýše " +
           std::to_string(kMaxSentMessageBytes) + " bajtů.";
}

SendResult MessageSender::VysliButtonClick(const std::string& text, const SendLink& parts)
{
    if (!parts.link)
        return SendResult::NoDevice;
    link::ConfiguratorLink& configurator = *parts.link;
    // After the scan the link is checked again; with no discovery given, a closed link ends the
    // send at once.
    if (!link::LinkIsOpen(configurator) && parts.discovery)
        parts.discovery->ProhledatButtonClick();
    if (!link::LinkIsOpen(configurator))
        return SendResult::NoDevice;

    // No receive pass may read from the link while the packet is written.
    const bool wasReceiving = parts.timer && parts.timer->enabled();
    if (parts.timer)
        parts.timer->setEnabled(false);

    // The text joins the history before the length check, so a TooLong text is kept too; only
    // NoDevice returns before this.
    m_history.add(text);
    const bus::Bytes message = sendBytes(text);
    SendResult result = SendResult::Sent;
    if (const auto packet = BuildSendPacket(message, m_repeatCount)) {
        // Cleared first so LastErrorText afterwards speaks of this write alone.
        link::ClearLinkError(configurator);
        link::SendBytes(configurator, packet->data(), static_cast<int>(packet->size()));
        if (!configurator.LastErrorText.empty()) {
            // While receiving, the receive loop's next tick says the failure, once, as
            // the loss of the link it is.
            if (!wasReceiving) {
                m_prompter.message(base::PromptKind::Error, configurator.LastErrorText, base::PromptButtons::Ok);
                // Cleared once shown so the same failure is not reported again.
                link::ClearLinkError(configurator);
            }
            result = SendResult::DriverError;
        } else if (m_sentEcho) {
            // Only a write that left no error text is echoed to the log.
            m_sentEcho(message, m_repeatCount);
        }
    } else {
        // Its length byte could not count it: nothing goes out rather than a wrong packet.
        m_prompter.message(base::PromptKind::Error, tooLongText(message.size()), base::PromptButtons::Ok);
        result = SendResult::TooLong;
    }

    if (parts.timer)
        parts.timer->setEnabled(wasReceiving);
    return result;
}

void MessageSender::SaveBtnClick()
{
    base::FileDialogSpec dialog = commandFileDialog(kSaveCommandsTitle, "Textové soubory|*.txt");
    // Only saving asks before overwriting an existing file.
    dialog.askOverwrite = true;
    const auto path = m_prompter.saveFile(dialog);
    if (!path)
        return;
    try {
        m_history.save(base::pathFromUtf8(*path));
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
}

void MessageSender::OpenBtnClick()
{
    const auto path =
        m_prompter.openFile(commandFileDialog(kLoadCommandsTitle, "Textové soubory|*.txt|Všechny soubory|*.*"));
    if (!path)
        return;
    try {
        m_history.load(base::pathFromUtf8(*path));
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
}

void MessageSender::MenuOpakovatClick()
{
    const auto answer = m_prompter.input("Konfigurátor Lumo", "Kolikrám opakovat vysílání zprávy? (DEF=5)",
                                         std::to_string(m_repeatCount));
    if (!answer)
        return;
    const auto count = parseDecimalInteger(*answer);
    // Answers that are not a number or lie outside 1..19 are dropped without a message, leaving
    // the count as it was.
    if (count && *count >= 1 && *count <= kMaxRepeatCount)
        setRepeatCount(static_cast<int>(*count));
}

bool MessageSender::setRepeatCount(int count)
{
    if (count < 1 || count > kMaxRepeatCount)
        return false;
    m_repeatCount = count;
    return true;
}

std::string MessageSender::menuOpakovatCaption() const { return "Opakovat = " + std::to_string(m_repeatCount); }

} // namespace lumo::compose
