/*
 * Registers the compose and send subcommands. compose loads the name tables, builds a Composer
 * whose pick dialog is a ChoicePick, and replays --set, --pick, --click and --copyback in
 * command-line order against row 1 of the grid. It then prints the message text, good or bad, and
 * the grid's titles and values. send merges loose single-byte arguments into one text, checks
 * every text before any is sent, optionally starts receiving first, then sends each text through
 * MessageSender and reports its bytes. Each subcommand's options sit in a shared_ptr captured by
 * its callback, so they stay alive until parsing runs it.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OptionChecks.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "compose/Composer.h"
#include "compose/MessageSender.h"
#include "compose/MessageText.h"
#include "compose/PickDialog.h"
#include "compose/ValueSyntax.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumo::cli {

namespace {

// Filled by CLI11 and by the compose callback, which rebuilds ops from the parse order; runCompose
// only reads it.
struct ComposeOptions {
    std::string kind;
    std::string tablesDir;
    // Kept as hex text rather than a number, so a bad value can be quoted back as typed; the
    // default is the two-digit hex form of kDefaultDevId.
    std::string devId = base::hex2(bus::kDefaultDevId);
    std::string date; // YYYY-MM-DD; empty: today
    // The operations, each with its argument, in command-line order.
    std::vector<std::pair<std::string, std::string>> ops;
};

// The pick list of a cell, answered from the command line: the item of a given name,
// or a cancel.
class ChoicePick final : public compose::PickDialog {
public:
    std::string dialogName() const override { return "TSelectForm"; }
    // Answers 1 ("chosen") only when setItems found the wanted name; no choice, or a name missing
    // from the list, acts as a cancel.
    int execModal() override { return m_selected >= 0 ? 1 : 0; }
    // The selection is reset on every call, so a choice never carries over from one pick list to
    // the next; with duplicate names the first match wins.
    void setItems(const std::vector<std::string>& items) override
    {
        m_selected = -1;
        if (!choice)
            return;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == *choice) {
                m_selected = static_cast<int>(i);
                break;
            }
    }
    int selectedIndex() const override { return m_selected; }

    // Set by --pick just before the click and cleared by --click.
    std::optional<std::string> choice; // none: cancel

private:
    int m_selected = -1;
};

// Checks only the shape and the ranges month 1..12 and day 1..31, e.g. "2024-03-05" gives year
// 2024, month 3, day 5; other LocalTime fields keep their defaults.
std::optional<base::LocalTime> parseDate(const std::string& text)
{
    // YYYY-MM-DD
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto y = compose::parseDecimalInteger(text.substr(0, 4));
    const auto m = compose::parseDecimalInteger(text.substr(5, 2));
    const auto d = compose::parseDecimalInteger(text.substr(8, 2));
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31)
        return std::nullopt;
    base::LocalTime t;
    t.year = static_cast<int>(*y);
    t.month = static_cast<int>(*m);
    t.day = static_cast<int>(*d);
    return t;
}

// Joins with a tab between cells and none at the end, e.g. {"a","b"} gives "a\tb"; an empty list
// gives "".
std::string tabbed(const std::vector<std::string>& cells)
{
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += '\t';
        out += cells[i];
    }
    return out;
}

// Prefix for the usage errors of this subcommand.
constexpr const char* kCommand = "lumo-cli compose";

// Faults of the command line exit with kUsageExit; tables that cannot be read with 1.
int runCompose(const CliContext& ctx, const ComposeOptions& o)
{
    const std::string who = "lumo-cli compose: ";
    bool tablesOk = true;
    // Failures are reported under who and clear tablesOk, and the command then exits 1 before
    // anything else is checked.
    const base::NameTables tables = loadNameTablesFor(o.tablesDir, ctx.simulate, who, tablesOk);
    if (!tablesOk)
        return 1;
    const auto devId = base::parseHexDigits(o.devId);
    // Accepted range 1..254, e.g. "FE" is 254 and passes, while "00" and "FF" are rejected.
    if (!devId || *devId < 1 || *devId > 254)
        return sayUsageError(kCommand, "--devid takes an address 01..FE in hex, not " + quoteForMessage(o.devId));
    // Defaults to the local clock; a valid --date replaces the whole LocalTime with only year,
    // month and day set.
    base::LocalTime today = base::splitLocalMs(base::SystemClock().localTimeMs());
    if (!o.date.empty()) {
        const auto date = parseDate(o.date);
        if (!date)
            return sayUsageError(kCommand, "--date takes YYYY-MM-DD, not " + quoteForMessage(o.date));
        today = *date;
    }

    StderrPrompter prompter(who);
    ChoicePick pick;
    // The handler just runs the dialog's own execModal, so ChoicePick answers without any window.
    prompter.setModalHandler([](base::ModalDialog& dialog) { return dialog.execModal(); });
    compose::Composer composer(tables, prompter);
    // The composer reads the address and the date through these lambdas whenever it needs them;
    // they refer to locals of this function.
    composer.devId = [&] { return static_cast<int>(*devId); };
    composer.today = [&] { return today; };
    // The pick dialog is in place before LayoutKind and every click below, which may open it.
    composer.setPickDialog(&pick);
    // Laying out the kind fixes colCount, which the column checks in the loop rely on.
    composer.LayoutKind(o.kind);

    for (const auto& [op, argument] : o.ops) {
        std::string cellText;
        int column = -1;
        // --copyback takes its whole argument as text and has no column.
        if (op != "--copyback") {
            const auto eq = argument.find('=');
            // The column is the part before the first '=', so "3=a=b" gives column 3 and text
            // "a=b"; --click takes only the column.
            const std::string number = op == "--click" ? argument : argument.substr(0, eq);
            const auto n = compose::parseDecimalInteger(number);
            if ((op != "--click" && eq == std::string::npos) || !n)
                return sayUsageError(kCommand, op + " takes " + (op == "--click" ? "COL" : "COL=TEXT") + ", not " +
                                                   quoteForMessage(argument));
            // Column 0 holds the kind, so a grid with colCount 5 accepts columns 1..4.
            if (*n < 1 || *n >= composer.grid().colCount())
                return sayUsageError(kCommand, op + ": the grid has columns 1.." +
                                                   std::to_string(composer.grid().colCount() - 1) +
                                                   " (column 0 holds the kind)");
            column = static_cast<int>(*n);
            if (eq != std::string::npos)
                cellText = argument.substr(eq + 1);
        }
        if (op == "--set") {
            // The value is written first, then the composer reacts as if the cell had been edited.
            composer.grid().setValue(column, cellText);
            composer.VstupSGSetEditText(column, 1);
        } else if (op == "--pick") {
            // The name is checked against the list before the click, so a wrong name is a usage
            // error rather than a silent cancel.
            const auto items = composer.pickList(column, 1);
            if (!items)
                return sayUsageError(kCommand, "cell (" + std::to_string(column) + ", 1) has no pick list");
            if (std::find(items->begin(), items->end(), cellText) == items->end())
                return sayUsageError(kCommand, quoteForMessage(cellText) + " is not in the pick list of cell (" +
                                                   std::to_string(column) + ", 1)");
            pick.choice = cellText;
            composer.VstupSGClick(column, 1);
        } else if (op == "--click") {
            pick.choice.reset();
            composer.VstupSGClick(column, 1);
        } else {
            // The text replaces the message text, and CopyBackBtnClick then reads it back into the
            // grid.
            composer.messageText = argument;
            composer.CopyBackBtnClick();
        }
    }

    // Four lines on stdout: message text, good or bad, tab-separated titles, tab-separated values.
    std::cout << composer.messageText << '\n'
              << (composer.good ? "good" : "bad") << '\n'
              << tabbed(composer.grid().titles()) << '\n'
              << tabbed(composer.grid().values()) << '\n';
    return 0;
}

struct SendOptions {
    int repeat = compose::kDefaultRepeatCount;
    double listenSeconds = 0;
    bool noColor = false;
    bool reconnect = false;
    bool allowMarkers = false;
    std::string tablesDir;
    std::vector<std::string> texts;
};

int runSend(const CliContext& ctx, SendOptions o)
{
    const std::string who = "lumo-cli send: ";
    // "01 00 FE ..." typed without quotes arrives as one byte per argument.
    bool allSingle = o.texts.size() > 1;
    for (const auto& t : o.texts)
        allSingle = allSingle && base::isSingleHexByte(t);
    if (allSingle) {
        std::string joined;
        for (const auto& t : o.texts)
            joined += (joined.empty() ? "" : " ") + t;
        o.texts = {joined};
    }
    // Every text is checked before anything goes out.
    for (const auto& t : o.texts) {
        const auto bytes = compose::sendBytes(t);
        if (bytes.size() > compose::kMaxSentMessageBytes) {
            std::cerr << who << compose::tooLongText(bytes.size()) << '\n';
            return 1;
        }
        // With --allow-markers, texts that still hold unfilled fields go out as they are.
        const auto unfilled = compose::unfilledFields(t, nullptr);
        if (!unfilled.empty() && !o.allowMarkers) {
            std::string list;
            for (const auto& f : unfilled)
                list += (list.empty() ? "" : ", ") + f;
            std::cerr << who << "Zpráva obsahuje nevyplněná pole (" << list
                      << ") a odešla by zkrácená; vyšle ji až --allow-markers.\n";
            return 1;
        }
    }

    ReceiveSession::Options logOptions;
    logOptions.noColor = o.noColor;
    logOptions.reconnect = o.reconnect;
    logOptions.tablesDir = o.tablesDir;
    // The session is always built, because its link, discovery and timer carry the sending; it
    // starts receiving only with --listen.
    ReceiveSession session(ctx, logOptions, who);
    // Receiving starts first: what answers the message arrives after it.
    if (o.listenSeconds > 0 && !session.start())
        return 1;
    compose::MessageSender sender(session.prompter());
    sender.setRepeatCount(o.repeat);
    // What goes out is printed as a log line, before what answers it.
    sender.setSentEcho([&session](const bus::Bytes& bytes, int repeat) {
        session.writer().LogSentMessage(bytes.data(), bytes.size(), repeat);
    });
    // The SendLink holds pointers into the session, which lives until this function returns.
    const compose::SendLink parts{&session.link(), &session.discovery(), &session.timer()};
    for (const auto& t : o.texts) {
        // Texts go out in order, and the first one not sent stops the rest with exit 1.
        const compose::SendResult result = sender.VysliButtonClick(t, parts);
        if (result != compose::SendResult::Sent) {
            // A failed write while receiving is left for the receive loop to say.
            if (!session.link().LastErrorText.empty())
                std::cerr << who << session.link().LastErrorText << '\n';
            return 1; // the reason was said on stderr
        }
        std::string hex;
        // The confirmation is rebuilt from sendBytes, e.g. "sent 01 42 FE (3x)" on stderr.
        for (std::uint8_t b : compose::sendBytes(t)) {
            if (!hex.empty())
                hex += ' ';
            base::appendHex2(hex, b);
        }
        std::cerr << who << "sent " << hex << " (" << sender.RepeatCount() << "x)\n";
    }
    if (o.listenSeconds > 0)
        return session.receiveFor(o.listenSeconds);
    return 0;
}

} // namespace

void registerComposeCommands(CLI::App& app, CliContext& ctx)
{
    auto composeOptions = std::make_shared<ComposeOptions>();
    CLI::App* compose = app.add_subcommand(
        "compose", "build a message in the parameter grid as the window does and print its text, good/bad, "
                   "the titles and the values (tab-separated)");
    std::vector<std::string> kinds;
    // The names from kindTable are the only values the positional kind accepts.
    for (const auto& k : bus::kindTable())
        kinds.emplace_back(k.name);
    compose->add_option("kind", composeOptions->kind, "the message kind, as PrikazLB lists it")
        ->required()
        ->check(CLI::IsMember(kinds));
    addTablesOption(*compose, composeOptions->tablesDir);
    compose->add_option("--devid", composeOptions->devId, "the configurator's address, the default sender (hex)")
        ->capture_default_str();
    compose->add_option("--date", composeOptions->date, "today for cfgVersion, YYYY-MM-DD");
    auto* set = compose->add_option("--set", "type TEXT into cell (COL, 1), COL=TEXT (repeatable)");
    auto* pickOption = compose->add_option("--pick", "choose NAME from the pick list of cell (COL, 1), COL=NAME");
    auto* click = compose->add_option("--click", "click cell (COL, 1) and cancel its pick list");
    auto* copyBack = compose->add_option("--copyback", "copy TEXT back into the grid, as CopyBackBtn does");
    for (auto* op : {set, pickOption, click, copyBack})
        op->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false)->type_size(1);
    compose->callback([&ctx, composeOptions, compose] {
        // The operations run in the order they were given, across the four options.
        composeOptions->ops.clear();
        // Counts how often each option has appeared in parse_order so far, so its i-th appearance
        // maps to results()[i]; e.g. --set 1=a --click 2 --set 3=b gives ops (set,1=a), (click,2),
        // (set,3=b).
        std::map<const CLI::Option*, std::size_t> used;
        for (const CLI::Option* option : compose->parse_order()) {
            const auto& results = option->results();
            const std::size_t i = used[option]++;
            // Skips the positional kind, any option name without "--", and appearances that have
            // no result.
            if (option->get_name() == "kind" || option->get_name().rfind("--", 0) != 0 || i >= results.size())
                continue;
            const std::string name = option->get_name();
            if (name == "--set" || name == "--pick" || name == "--click" || name == "--copyback")
                composeOptions->ops.emplace_back(name, results[i]);
        }
        ctx.exitCode = runCompose(ctx, *composeOptions);
    });

    auto sendOptions = std::make_shared<SendOptions>();
    CLI::App* send = app.add_subcommand(
        "send", "send each TEXT as \"Vyšli\" does (one packet each, in order; connects as the scan does)");
    send->add_option("--repeat", sendOptions->repeat,
                     "the repeat count sent with each message (1 to " + std::to_string(compose::kMaxRepeatCount) +
                         "; \"Opakovat\")")
        ->check(WholeNumberInRange(1, compose::kMaxRepeatCount, "repeats"))
        ->capture_default_str();
    // Kept so that --reconnect can require it.
    CLI::Option* listen = send->add_option("--listen", sendOptions->listenSeconds,
                     "then print the live log for S seconds (0 to 31536000), as monitor does (receiving "
                     "starts before sending)")
        ->check(NumberInRange(0, kMaxListenSeconds, "seconds"));
    send->add_flag("--no-color", sendOptions->noColor, "plain text even on a terminal");
    send->add_flag("--reconnect", sendOptions->reconnect, std::string("with --listen: ") + kReconnectHelp)
        ->needs(listen);
    send->add_flag("--allow-markers", sendOptions->allowMarkers,
                   "send texts that still hold the composer's markers (\"??\"), which send nothing");
    addTablesOption(*send, sendOptions->tablesDir);
    send->add_option("text", sendOptions->texts,
                     "message texts (\"label:01 42 FE 09 00 01 4C 55 EC\"); single bytes given as separate "
                     "arguments form one text")
        ->required();
    // runSend takes the options by value, so merging the byte arguments does not change the stored
    // ones.
    send->callback([&ctx, sendOptions] { ctx.exitCode = runSend(ctx, *sendOptions); });
}

} // namespace lumo::cli
