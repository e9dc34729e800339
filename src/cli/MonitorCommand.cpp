#include "cli/Commands.h"

#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/FileError.h"
#include "base/NameTables.h"
#include "base/Prompter.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"
#include "log/TerminalLogSink.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace lumo::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

struct MonitorOptions {
    double seconds = 0; // 0: no limit
    long count = 0;     // 0: no limit
    bool times = false;
    bool accept = false;
    bool noColor = false;
};

// The settings dialog of the window: the monitor changes no settings, it says what the
// dialog would have offered and goes on.
class SettingsNotice final : public base::ModalDialog {
public:
    explicit SettingsNotice(const link::HardwareSettings& settings) : m_settings(settings) {}
    std::string dialogName() const override { return "TLumoKonfigurator2SetForm"; }
    int execModal() override { return 0; }
    void tell() const
    {
        const auto& f = m_settings.fields;
        std::cerr << "lumo-cli monitor: the configurator's input settings do not suit the line";
        if (f.presetIndex >= 0)
            std::cerr << " (suggested: " << link::kInputPresets[f.presetIndex].name << ")";
        std::cerr << "; change them in the tester's \"Nastavní hardwaru\"\n";
    }

private:
    const link::HardwareSettings& m_settings;
};

// Boxes become lines on stderr ("lumo-cli monitor: ..."); the answer is the box's only
// button.
class MonitorPrompter final : public base::Prompter {
public:
    void setSettingsNotice(const SettingsNotice* notice) { m_notice = notice; }
    base::PromptAnswer message(base::PromptKind, const std::string& text, base::PromptButtons buttons) override
    {
        std::string line;
        for (char c : text)
            if (c != '\r')
                line.push_back(c == '\n' ? ' ' : c);
        std::cerr << "lumo-cli monitor: " << line << '\n';
        return buttons == base::PromptButtons::Abort ? base::PromptAnswer::Abort : base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog& dialog) override
    {
        if (m_notice && &dialog == m_notice)
            m_notice->tell();
        return 0;
    }

private:
    const SettingsNotice* m_notice = nullptr;
};

// The terminal sink, stopping after a number of lines (0: no limit).
class CountingSink final : public log::LogSink {
public:
    CountingSink(log::LogSink& inner, long limit) : m_inner(inner), m_limit(limit) {}
    void writeLine(const log::CutLine& line) override
    {
        if (full())
            return;
        m_inner.writeLine(line);
        ++m_written;
    }
    void clearLog() override {}
    bool full() const { return m_limit > 0 && m_written >= m_limit; }

private:
    log::LogSink& m_inner;
    long m_limit;
    long m_written = 0;
};

class WriterLog final : public link::ReceiveLog {
public:
    explicit WriterLog(log::LogWriter& writer) : m_writer(writer) {}
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        m_writer.LogBusMessage(bytes, count, hwDelta);
    }
    void AppendLogLine(std::string_view text) override { m_writer.AppendLogLine(text, log::AppendMode::Live); }
    void ScrollToEnd() override { std::cout.flush(); }

private:
    log::LogWriter& m_writer;
};

// DevTypes.txt and Extended.txt from the current folder, else the program's folder.
base::NameTables loadTables()
{
    std::vector<std::filesystem::path> dirs;
    std::error_code ec;
    const auto current = std::filesystem::current_path(ec);
    if (!ec)
        dirs.push_back(current);
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        dirs.push_back(self.parent_path());
    try {
        return base::LoadNameTables(dirs);
    } catch (const base::FileError& e) {
        std::cerr << "lumo-cli monitor: " << e.what() << '\n';
        return {};
    }
}

int runMonitor(const CliContext& ctx, const MonitorOptions& o)
{
    base::SystemClock clock;
    MonitorPrompter boxes;
    backend::BackendOptions backendOptions;
    backendOptions.simulate = ctx.simulate;
    backendOptions.ports = ctx.ports;
    backend::DriverBackend backend = backend::SelectDriverBackend(backendOptions, clock);
    if (!backend.notice.empty())
        std::cerr << "lumo-cli monitor: " << backend.notice << '\n';

    const base::NameTables tables = loadTables();
    log::LogWriter writer(clock, tables);
    writer.renderer().setShowTimes(o.times);
    writer.renderer().setShowAccepts(o.accept);
    const bool colours = !o.noColor && isatty(STDOUT_FILENO) == 1;
    log::TerminalLogSink terminal(std::cout, colours);
    CountingSink sink(terminal, o.count);
    writer.setLogSink(&sink);
    WriterLog receiveLog(writer);

    link::ConfiguratorLink configurator(*backend.driver, boxes, clock);
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings(configurator);
    SettingsNotice notice(settings);
    settings.setDialog(&notice);
    boxes.setSettingsNotice(&notice);
    link::FlagTimer timer;
    link::Discovery discovery(configurator, view, settings);
    link::ReceiveLoop loop(configurator, timer, receiveLog, discovery);

    // Connects as "Prohledat USB" does when no device is open, then starts receiving.
    loop.PrijimatButtonClick();
    if (!loop.receiving())
        return 1;
    std::cerr << "lumo-cli monitor: " << view.listText() << ", " << view.firmwareLabel
              << "; receiving (Ctrl+C ends)\n";

    g_interrupted = 0;
    auto previous = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    const std::int64_t start = clock.tickMs();
    const std::int64_t limitMs = o.seconds > 0 ? static_cast<std::int64_t>(o.seconds * 1000.0 + 0.5) : -1;
    std::int64_t nextTick = start;
    int status = 0;
    while (!g_interrupted && !sink.full()) {
        const std::int64_t now = clock.tickMs();
        if (limitMs >= 0 && now - start >= limitMs)
            break;
        if (now < nextTick) {
            clock.sleepMs(std::min<std::int64_t>(nextTick - now, 10));
            continue;
        }
        nextTick += 50;
        if (nextTick < now)
            nextTick = now + 50;
        loop.Timer1Timer();
        std::cout.flush();
        if (!loop.receiving()) {
            status = 1; // the configurator failed; its error went to stderr
            break;
        }
    }
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
    loop.ZastavitButtonClick();
    if (link::LinkIsOpen(configurator))
        link::CloseLink(configurator);
    std::cout.flush();
    return status;
}

} // namespace

void registerMonitorCommand(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<MonitorOptions>();
    CLI::App* monitor = app.add_subcommand(
        "monitor", "connect as \"Prohledat USB\" does and print the live bus log until Ctrl+C");
    monitor->add_option("--seconds", options->seconds, "end after S seconds")->check(CLI::NonNegativeNumber);
    monitor->add_option("--count", options->count, "end after N log lines")->check(CLI::NonNegativeNumber);
    monitor->add_flag("--times", options->times, "a time line before each message (\"Časy\")");
    monitor->add_flag("--accept", options->accept, "show Accept messages too (\"Potvrzení\")");
    monitor->add_flag("--no-color", options->noColor, "plain text even on a terminal");
    monitor->callback([&ctx, options] { ctx.exitCode = runMonitor(ctx, *options); });
}

} // namespace lumo::cli
