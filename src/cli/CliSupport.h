#pragma once
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/NameTables.h"
#include "base/Prompter.h"
#include "capture/CaptureRecorder.h"
#include "capture/EventClock.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/LinkStack.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"
#include "log/TerminalLogSink.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace lumo::cli {

struct CliContext;

// Help of --reconnect (monitor, stats, send --listen).
inline constexpr const char* kReconnectHelp =
    "go on through an unplug: look for the same configurator every second and carry on receiving when it is "
    "back (the two lines about it on stderr)";

// The CLI's prompter: every box becomes one line on stderr ("<prefix>text", line breaks
// folded into spaces) and is answered with its only button; input boxes and file
// dialogs are cancelled. A modal dialog goes to onModal when set (0 otherwise).
class StderrPrompter final : public base::Prompter {
public:
    explicit StderrPrompter(std::string prefix = "lumo-cli: ") : m_prefix(std::move(prefix)) {}
    void setModalHandler(std::function<int(base::ModalDialog&)> onModal) { m_onModal = std::move(onModal); }

    base::PromptAnswer message(base::PromptKind, const std::string& text, base::PromptButtons buttons) override;
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog& dialog) override { return m_onModal ? m_onModal(dialog) : 0; }

private:
    std::string m_prefix;
    std::function<int(base::ModalDialog&)> m_onModal;
};

// The name tables as the window finds them (a pair from the first folder of
// base::defaultNameTableDirs that holds DevTypes.txt; the samples when simulating and
// none does), or from
// tablesDir when it is given. A table that cannot be read is said on stderr (prefixed
// with who) and nothing is loaded; ok tells whether everything asked for was read.
// --time-column: "absolute", "relative" or "delta".
void addTimeColumnOption(CLI::App& command, log::TimeColumn& target);

base::NameTables loadNameTablesFor(const std::string& tablesDir, bool simulate, const std::string& who, bool& ok);

// --tables FOLDER of a subcommand, as decode, compose and the listeners take it.
CLI::Option* addTablesOption(CLI::App& command, std::string& tablesDir);

// The device backend the common options choose, its notice left unsaid.
backend::DriverBackend selectBackend(const CliContext& ctx, base::Clock& clock);
// The same with its notice (if any) on stderr.
backend::DriverBackend openBackend(const CliContext& ctx, base::Clock& clock, const std::string& who);

// Everything the live log needs, connected as "Prohledat USB" and "Přijímat" do: the
// link stack over the backend (discovery with a device list in memory, the hardware
// settings with their dialog said on stderr, the receive loop) and a log writer printing
// to a terminal sink. Used by `monitor` and by commands that listen after they act.
class ReceiveSession {
public:
    struct Options {
        bool times = false;   // "Časy"
        bool accept = false;  // "Potvrzení"
        log::TimeColumn timeColumn = log::TimeColumn::Off; // "Čas na řádku"
        bool noColor = false; // plain text even on a terminal
        long count = 0;       // end after this many log lines (0: no limit)
        std::string capturePath; // record everything received into this capture file
        std::string pcapngPath;  // ... and (or) into this pcapng file
        std::string tablesDir; // the name tables from this folder (empty: as the window finds them)
        // Only the lines that contain this text are printed, as the window's filtered
        // view shows them (empty: every line). --count counts the printed ones.
        std::string filter;
        bool printLog = true; // false: the log is not printed (a tap still gets it all)
        link::ReceiveLog* tap = nullptr; // also gets everything the log gets
        // A configurator lost while receiving is looked for every second and receiving
        // goes on when it is back; the two lines about it go to stderr.
        bool reconnect = false;
    };
    ReceiveSession(const CliContext& ctx, const Options& options, const std::string& who);
    ~ReceiveSession();

    // Connects as the scan does when nothing is open and starts receiving (and recording,
    // when a capture file was asked for); false (the reason said on stderr) when the
    // tables of a given folder could not be read, no configurator could be opened or the
    // capture file not made. Says what was opened.
    bool start();
    // Ticks the receive loop every 50 ms (at once when a pass asks to continue) for
    // seconds (0: no limit) or until the line count is reached or Ctrl+C / SIGTERM;
    // stops receiving afterwards. A pass ends after the response it is reading once any
    // of these is due, so the end comes within a tenth of a second under any traffic.
    // 0 when it ended as asked, 1 when the configurator failed (with reconnecting: when
    // it ended while the configurator was still lost). done, when given, is asked
    // between passes and ends receiving when it says so.
    int receiveFor(double seconds, const std::function<bool()>& done = {});
    // Ends the recording, if any: false (said on stderr) when the capture file is not
    // complete.
    bool finishCapture();

    base::Clock& clock() { return m_clock; }
    link::ConfiguratorLink& link() { return m_stack->link(); }
    link::Discovery& discovery() { return m_stack->discovery(); }
    // The device list, DevID text and mode the scan reads: set before start().
    link::MemoryDiscoveryView& view() { return m_view; }
    link::ReceiveTimer& timer();
    link::ReceiveLoop& loop() { return m_stack->loop(); }
    StderrPrompter& prompter() { return m_prompter; }
    log::LogWriter& writer() { return *m_writer; }
    bool tablesOk() const { return m_tablesOk; }
    const base::NameTables& tables() const { return m_tables; }

private:
    class SettingsNotice;
    class CountingSink;
    class WriterLog;
    class SessionTimer;

    // Hands the recording's events to the disk when due; false (said on stderr) when
    // writing the capture failed.
    bool recordingWell();

    std::string m_who;
    base::SystemClock m_clock;
    // The log renders on it: held at each recorded event's time, so the file and the
    // printed time lines agree to the millisecond.
    capture::EventClock m_logClock{m_clock};
    std::string m_capturePath;
    std::string m_pcapngPath;
    bool m_tablesAsked = false; // a folder was given
    StderrPrompter m_prompter;
    bool m_tablesOk = true;
    base::NameTables m_tables;
    std::unique_ptr<log::LogWriter> m_writer;
    std::unique_ptr<log::TerminalLogSink> m_terminal;
    std::unique_ptr<CountingSink> m_sink;
    std::unique_ptr<WriterLog> m_receiveLog;
    std::unique_ptr<capture::CaptureRecorder> m_recorder;
    // In front of m_recorder: the same events into pcapng.
    std::unique_ptr<capture::CaptureRecorder> m_pcapngRecorder;
    std::unique_ptr<SessionTimer> m_timer;
    link::MemoryDiscoveryView m_view;
    // Over the log, the timer and the view above, so it goes before them.
    std::unique_ptr<link::LinkStack> m_stack;
    std::unique_ptr<SettingsNotice> m_notice;
};

} // namespace lumo::cli
