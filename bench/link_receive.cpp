// BM_ReceiveInTheWindowOverPty is the program as the user runs it, at the rates the window
// sees: 50 and 600 messages a second and a saturated bus. lumo-sim replays a capture of
// that rate (the saturated one 1 000 times faster) behind a pseudo-terminal; this process
// is only the program: the window's link controller over the tty backend, Timer1 in the
// event loop, the log view shown. The CPU share is this whole process's CPU time over the
// wall-clock time, driver calls and all, nothing taken off.
// Targets: nothing lost at 50 and 600 messages/s; CPU <= 2 % at 50/s and <= 5 % at 600/s.
//
// Receiving a saturated bus: a bus device that talks without pause at 57 600 Bd, the
// simulated configurator forwarding it over a host line of the same rate (with or
// without its time reports), the receive loop reading it into a shown log view.
//
// BM_ReceiveSaturatedBusInTheWindow is the honest case: real time on the system clock,
// the window's own link controller with Timer1 in a Qt event loop (continuations
// included), the log view painting. It prints the bus messages produced, those logged,
// the "Buffer full" notices, the longest time between two turns of the event loop, the
// CPU share of receiving, and how many messages the host line can carry at all: a
// message costs its bytes plus the response code (and a three-byte time report when
// the configurator sends them, which "Časy" needs), the bus only its bytes, so a
// saturated bus loses messages at the configurator whatever the program does; the
// program's loss is what it logs short of what the line carried. The simulated
// configurator runs inside this process here, so the CPU share given is the whole
// process's, the simulator's work included (its own part is printed beside it).
// Targets: longest stall <= 50 ms, logged >= 98 % of what the line can carry.
//
// BM_ReceiveSaturatedBus runs the loop on the virtual clock: the process's CPU per second
// of bus time, free of the real waits (the simulated device's part printed beside it).
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"
#include "sim/VirtualBusDevice.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/CaptureFile.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "link/TtyDriver.h"
#include "log/LogWriter.h"
#include "log/gui/LogView.h"

#include "link/gui/LinkController.h"
#include "link/gui/QtReceiveTimer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "QtBenchmarkMain.h"
#include "SimProcess.h"
#include "support/QuietPrompter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>


namespace {

using namespace lumo;
using test::QuietPrompter;

std::int64_t cpuNs(clockid_t which)
{
    timespec t{};
    clock_gettime(which, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Talks without pause from startMs to endMs: messages of several kinds back to back,
// each taking its 10 bits a byte of line time at 57 600 Bd.
class Chatterbox final : public sim::VirtualBusDevice {
public:
    Chatterbox(std::int64_t startMs, std::int64_t endMs) : m_nextUs(startMs * 1000), m_endMs(endMs) {}
    std::uint8_t address() const override { return 0x50; }
    std::string name() const override { return "chatterbox"; }
    void tick(std::int64_t nowMs, sim::BusPort& bus) override
    {
        while (m_nextUs / 1000 <= nowMs && m_nextUs / 1000 < m_endMs) {
            sim::Bytes m = next();
            bus.transmit(m, m_nextUs / 1000);
            m_nextUs += static_cast<std::int64_t>(m.size()) * 10 * 1'000'000 / 57'600;
            ++sent;
            bytes += static_cast<long>(m.size());
        }
    }
    void receive(const sim::Bytes&, std::int64_t, sim::BusPort&) override {}
    // The i-th message of the same mix, for a capture.
    sim::Bytes sample(unsigned i)
    {
        m_count = i;
        return next();
    }
    long sent = 0;
    long bytes = 0;

private:
    sim::Bytes next()
    {
        const std::uint8_t n = static_cast<std::uint8_t>(m_count++);
        switch (m_count % 5) {
        case 0: return sim::buildBusMessage(11, 0, 0x50, n, {1, 0x00, 0x00, 0xAC, 0x41});  // Double
        case 1: return sim::buildBusMessage(3, 0x30, 0x50, n, {1, static_cast<std::uint8_t>(n & 1)}); // Byte
        case 2: return sim::buildBusMessage(13, 0, 0x50, n, {2, n, 0x12, 0x34, 0x56});     // Long
        case 3: return sim::buildBusMessage(4, 0x21, 0x50, n, {3, 1, 2, 3, 4, 5, 6, 7, 8}); // Array
        default: return sim::buildBusMessage(2, 0x21, 0x50, n, {3, 1});                   // Accept
        }
    }
    std::int64_t m_nextUs;
    std::int64_t m_endMs;
    unsigned m_count = 0;
};

// The simulated driver, with the CPU time spent inside it measured.
class MeasuredDriver final : public link::FtDriver {
public:
    explicit MeasuredDriver(link::FtDriver& inner) : m_inner(inner) {}
    explicit MeasuredDriver(std::unique_ptr<link::FtDriver> owned) : m_owned(std::move(owned)), m_inner(*m_owned) {}
    std::int64_t insideNs = 0;
    long writes = 0; // while receiving, every write is a poll [8, 2] (or a [3, 2] after a Wait)

    link::FtStatus listDeviceCount(std::uint32_t& c) override { return run([&] { return m_inner.listDeviceCount(c); }); }
    link::FtStatus listDescription(std::uint32_t i, char* b) override
    {
        return run([&] { return m_inner.listDescription(i, b); });
    }
    link::FtStatus listLocation(std::uint32_t i, std::uint32_t& l) override
    {
        return run([&] { return m_inner.listLocation(i, l); });
    }
    link::FtStatus openByLocation(std::uint32_t l, link::FtHandle& h) override
    {
        return run([&] { return m_inner.openByLocation(l, h); });
    }
    link::FtStatus close(link::FtHandle h) override { return run([&] { return m_inner.close(h); }); }
    link::FtStatus read(link::FtHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t& r) override
    {
        return run([&] { return m_inner.read(h, b, n, r); });
    }
    link::FtStatus write(link::FtHandle h, const std::uint8_t* b, std::uint32_t n, std::uint32_t& w) override
    {
        ++writes;
        return run([&] { return m_inner.write(h, b, n, w); });
    }
    link::FtStatus setBaudRate(link::FtHandle h, std::uint32_t b) override
    {
        return run([&] { return m_inner.setBaudRate(h, b); });
    }
    link::FtStatus setDataCharacteristics(link::FtHandle h, std::uint8_t w, std::uint8_t s, std::uint8_t p) override
    {
        return run([&] { return m_inner.setDataCharacteristics(h, w, s, p); });
    }
    link::FtStatus setFlowControl(link::FtHandle h, std::uint16_t f, std::uint8_t on, std::uint8_t off) override
    {
        return run([&] { return m_inner.setFlowControl(h, f, on, off); });
    }
    link::FtStatus purge(link::FtHandle h, std::uint32_t m) override { return run([&] { return m_inner.purge(h, m); }); }
    link::FtStatus setTimeouts(link::FtHandle h, std::uint32_t r, std::uint32_t w) override
    {
        return run([&] { return m_inner.setTimeouts(h, r, w); });
    }
    link::FtStatus getStatus(link::FtHandle h, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& ev) override
    {
        return run([&] { return m_inner.getStatus(h, rx, tx, ev); });
    }
    link::FtStatus setLatencyTimer(link::FtHandle h, std::uint8_t ms) override
    {
        return run([&] { return m_inner.setLatencyTimer(h, ms); });
    }

private:
    template <class F>
    link::FtStatus run(F&& f)
    {
        const std::int64_t t0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        const link::FtStatus s = f();
        insideNs += cpuNs(CLOCK_THREAD_CPUTIME_ID) - t0;
        return s;
    }
    std::unique_ptr<link::FtDriver> m_owned;
    link::FtDriver& m_inner;
};

class ViewLog final : public link::ReceiveLog {
public:
    ViewLog(log::LogWriter& writer, log::LogView& view) : m_writer(writer), m_view(view) {}
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        m_writer.LogBusMessage(bytes, count, hwDelta);
        ++messages;
    }
    void AppendLogLine(std::string_view text) override
    {
        m_writer.AppendLogLine(text, log::AppendMode::Live);
        bufferFull += text == "Buffer full";
    }
    // As the window's log panel does: the view follows the end at its next frame.
    void ScrollToEnd() override { m_view.followEnd(); }
    long messages = 0;
    long bufferFull = 0;

private:
    log::LogWriter& m_writer;
    log::LogView& m_view;
};

// The whole receiving side on one clock: the simulated configurator (57 600 Bd, time
// reports) behind the measured driver, the link, discovery, the loop, and the log
// writer into a shown log view.
struct ReceiveRig {
    explicit ReceiveRig(base::Clock& c) : clock(c), simDriver(c), device(simDriver.addDevice()), driver(simDriver),
          configurator(driver, prompter, c), settings(configurator), discovery(configurator, view, settings),
          tables(sampleTables()), writer(c, tables), receiveLog(writer, logView),
          loop(configurator, timer, receiveLog, discovery)
    {
        simDriver.setRecording(false);
        device.setRecording(false);
        device.setLineRate(57600);
        device.setTimeReports(true);
        logView.resize(800, 450);
        logView.show();
        writer.setLogSink(&logView);
    }
    // The tables the programs find when simulating (the made-up samples unless the
    // current folder has its own).
    static base::NameTables sampleTables() { return base::LoadNameTables(base::chooseNameTableDirs(true).dirs); }

    base::Clock& clock;
    sim::SimulatedDriver simDriver;
    sim::SimulatedConfigurator& device;
    MeasuredDriver driver;
    QuietPrompter prompter;
    link::ConfiguratorLink configurator;
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings;
    link::Discovery discovery;
    link::FlagTimer timer;
    base::NameTables tables;
    log::LogWriter writer;
    log::LogView logView;
    ViewLog receiveLog;
    link::ReceiveLoop loop;
};

void BM_ReceiveSaturatedBus(benchmark::State& state)
{
    constexpr std::int64_t kBurstMs = 5000;
    for (auto _ : state) {
        base::VirtualClock clock(1);
        ReceiveRig rig(clock);
        rig.loop.PrijimatButtonClick();
        const std::int64_t startMs = clock.tickMs() + 50;
        auto& chatter = static_cast<Chatterbox&>(
            rig.device.addDevice(std::make_unique<Chatterbox>(startMs, startMs + kBurstMs)));

        const std::int64_t cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t inside0 = rig.driver.insideNs;
        const std::int64_t virtual0 = clock.nowUs();
        // Until the burst has ended and a tick finds nothing more.
        while (rig.timer.enabled() && (clock.tickMs() < startMs + kBurstMs + 200)) {
            if (!rig.timer.takeContinuation())
                clock.sleepMs(50);
            rig.loop.Timer1Timer();
            QCoreApplication::processEvents();
        }
        const double cpuS = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e9;
        const double simS = static_cast<double>(rig.driver.insideNs - inside0) / 1e9;
        const double busS = static_cast<double>(clock.nowUs() - virtual0) / 1e6;
        // The whole process per second of bus time, the simulated device included.
        const double share = cpuS / busS;
        state.counters["bus_s"] = busS;
        state.counters["cpu_share_pct"] = 100.0 * share;
        state.counters["sim_share_pct"] = 100.0 * simS / busS;
        state.counters["bus_msgs_per_s"] = static_cast<double>(chatter.sent) / (kBurstMs / 1000.0);
        state.counters["logged_msgs_per_s"] = static_cast<double>(rig.receiveLog.messages) / busS;
        state.counters["buffer_full_lines"] = static_cast<double>(rig.receiveLog.bufferFull);
        std::printf("virtual clock, saturated bus %.1f s: the process took %.2f %% of one core, "
                    "of which the simulated device %.2f %%; %ld bus messages, %ld logged, %ld \"Buffer full\", %d boxes\n",
                    busS, 100.0 * share, 100.0 * simS / busS, chatter.sent, rig.receiveLog.messages,
                    rig.receiveLog.bufferFull, rig.prompter.boxes);
    }
}
BENCHMARK(BM_ReceiveSaturatedBus)->Iterations(1)->Unit(benchmark::kMillisecond);

// Messages the host line can carry in burstS seconds, each costing hostBytesPerMessage,
// plus what the configurator's queue holds and delivers after the burst.
double lineCapacity(double burstS, double hostBytesPerMessage, std::size_t queue)
{
    constexpr double kLineBytesPerS = 57'600.0 / 10.0;
    return burstS * kLineBytesPerS / hostBytesPerMessage + static_cast<double>(queue);
}

// The window's receiving in real time: the link controller with Timer1 in the event
// loop, the log view shown. Argument: 1 with the configurator's time reports and "Časy"
// (a time line before each message), 0 without.
void BM_ReceiveSaturatedBusInTheWindow(benchmark::State& state)
{
    constexpr std::int64_t kBurstMs = 5000;
    constexpr std::int64_t kDrainMs = 2000; // the configurator's queue empties after the burst
    constexpr std::size_t kQueue = 256;
    const bool times = state.range(0) != 0;
    for (auto _ : state) {
        base::SystemClock clock;
        auto sim = std::make_unique<sim::SimulatedDriver>(clock);
        sim->setRecording(false);
        sim::SimulatedConfigurator& device = sim->addDevice();
        device.setRecording(false);
        device.setLineRate(57600);
        device.setTimeReports(times);
        device.setQueueCapacity(kQueue);
        auto measured = std::make_unique<MeasuredDriver>(std::move(sim));
        MeasuredDriver& driver = *measured;

        QWidget window;
        QPushButton prijimat(&window);
        QComboBox list(&window);
        QLabel firmware(&window);
        QRadioButton debug(&window), config(&window);
        QButtonGroup mode;
        mode.addButton(&debug, 0);
        mode.addButton(&config, 1);
        debug.setChecked(true);
        QLineEdit id(&window);
        QTimer timer1;
        timer1.setInterval(link::kReceiveTickMs);
        // The longest tick: the controller's slot runs between these two.
        qint64 tickStartNs = 0, longestTickMs = 0;
        QElapsedTimer tickClock;
        tickClock.start();
        QObject::connect(&timer1, &QTimer::timeout, [&] { tickStartNs = tickClock.nsecsElapsed(); });
        base::NameTables tables = ReceiveRig::sampleTables();
        log::LogWriter writer(clock, tables);
        writer.renderer().setShowTimes(times);
        log::LogView view;
        view.resize(800, 450);
        view.show();
        writer.setLogSink(&view);
        ViewLog receiveLog(writer, view);
        QuietPrompter prompter;
        link::LinkWidgets w;
        w.prijimatButton = &prijimat;
        w.seznamZarizeni = &list;
        w.firmwareLabel = &firmware;
        w.radioGroup1 = &mode;
        w.idEdit = &id;
        link::QtReceiveTimer receiveTimer(&timer1);
        w.timer1 = &receiveTimer;
        link::LinkController controller(
            w, [&measured] { return std::unique_ptr<link::FtDriver>(std::move(measured)); }, prompter, clock,
            receiveLog, nullptr, &window);
        QObject::connect(&timer1, &QTimer::timeout, [&] {
            longestTickMs = std::max(longestTickMs, (tickClock.nsecsElapsed() - tickStartNs) / 1'000'000);
        });
        prijimat.click();
        if (!timer1.isActive()) {
            state.SkipWithError("receiving did not start");
            return;
        }

        // The event loop's heartbeat: the longest gap between two of its turns (to within
        // its own period).
        constexpr int kHeartbeatMs = 5;
        QElapsedTimer beat;
        beat.start();
        qint64 lastBeat = 0, longestGap = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(kHeartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = beat.elapsed();
            longestGap = std::max(longestGap, now - lastBeat);
            lastBeat = now;
        });
        // The heartbeat's own cost (a turn of the event loop every 5 ms) is the
        // measurement's, not the program's: measured alone first and taken off below.
        const auto runLoopMs = [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        timer1.stop();
        heartbeat.start();
        const std::int64_t idleCpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t idleWall0 = cpuNs(CLOCK_MONOTONIC);
        runLoopMs(1000);
        const double heartbeatShare = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - idleCpu0) /
                                      static_cast<double>(cpuNs(CLOCK_MONOTONIC) - idleWall0);
        heartbeat.stop();
        timer1.start();

        const std::int64_t startMs = clock.tickMs() + 100;
        auto& chatter = static_cast<Chatterbox&>(
            device.addDevice(std::make_unique<Chatterbox>(startMs, startMs + kBurstMs)));

        const std::int64_t cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t wall0 = cpuNs(CLOCK_MONOTONIC);
        const std::int64_t inside0 = driver.insideNs;
        lastBeat = beat.elapsed();
        longestGap = 0;
        heartbeat.start();
        runLoopMs(static_cast<int>(kBurstMs + kDrainMs + 100));
        heartbeat.stop();
        const double wallS = static_cast<double>(cpuNs(CLOCK_MONOTONIC) - wall0) / 1e9;
        const double cpuS = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e9;
        const double simS = static_cast<double>(driver.insideNs - inside0) / 1e9;
        // The whole process: the program, its driver calls, the simulated configurator
        // inside it and the heartbeat.
        const double share = cpuS / wallS;

        const double busBytesPerMessage = static_cast<double>(chatter.bytes) / static_cast<double>(chatter.sent);
        const double hostBytesPerMessage = busBytesPerMessage + 1 + (times ? 3 : 0);
        const double carriable =
            std::min(static_cast<double>(chatter.sent), lineCapacity(kBurstMs / 1000.0, hostBytesPerMessage, kQueue));
        const double loggedShare = static_cast<double>(receiveLog.messages) / carriable;
        state.counters["bus_msgs"] = static_cast<double>(chatter.sent);
        state.counters["line_can_carry"] = carriable;
        state.counters["logged_msgs"] = static_cast<double>(receiveLog.messages);
        state.counters["logged_of_carriable_pct"] = 100.0 * loggedShare;
        state.counters["buffer_full_lines"] = static_cast<double>(receiveLog.bufferFull);
        state.counters["longest_stall_ms"] = static_cast<double>(longestGap);
        state.counters["longest_tick_ms"] = static_cast<double>(longestTickMs);
        state.counters["process_cpu_pct"] = 100.0 * share;
        std::printf("window, real time, bus saturated %.1f s, %s:\n"
                    "  %ld bus messages (%.1f bytes each), the host line can carry %.0f of them "
                    "(%.1f bytes each, %.0f %%);\n"
                    "  %ld logged = %.1f %% of what the line can carry (target >= 98 %%), %ld \"Buffer full\", "
                    "%d boxes;\n"
                    "  longest event-loop stall %lld ms (target <= 50 ms), longest tick %lld ms; the process %.2f %% of one core, "
                    "of which the simulated device %.2f %% and the heartbeat about %.2f %%\n",
                    static_cast<double>(kBurstMs) / 1000.0,
                    times ? "with time reports and \"Časy\"" : "without time reports or \"Časy\"", chatter.sent,
                    busBytesPerMessage, carriable, hostBytesPerMessage,
                    100.0 * carriable / static_cast<double>(chatter.sent), receiveLog.messages, 100.0 * loggedShare,
                    receiveLog.bufferFull, prompter.boxes, static_cast<long long>(longestGap),
                    static_cast<long long>(longestTickMs), 100.0 * share,
                    100.0 * simS / wallS, 100.0 * heartbeatShare);
        timer1.stop();
    }
}
BENCHMARK(BM_ReceiveSaturatedBusInTheWindow)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A capture of `seconds` of traffic at `rate` messages a second, the kinds the chatterbox
// sends, in the temporary folder; its message count in count.
std::string rateCapture(int rate, int seconds, long& count)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_link_receive_" + std::to_string(::getpid()) + "_" + std::to_string(rate) + ".lumocap"))
                                 .string();
    Chatterbox kinds(0, 0);
    std::string out;
    std::int64_t t = 1718028202'000000;
    bus::appendCaptureHeader(out, t);
    count = static_cast<long>(rate) * seconds;
    for (long i = 0; i < count; ++i) {
        t += 1'000'000 / rate;
        const sim::Bytes m = kinds.sample(static_cast<unsigned>(i));
        bus::appendCaptureMessage(out, t, m.data(), m.size(), -1);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return path;
}

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Argument: messages a second (0: the 600/s capture played 1 000 times faster, a saturated bus).
void BM_ReceiveInTheWindowOverPty(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    constexpr int kSeconds = 10;
    long inCapture = 0;
    const std::string capture = rateCapture(rate == 0 ? 600 : rate, kSeconds, inCapture);
    const double playS = rate == 0 ? kSeconds / 1000.0 : kSeconds;
    for (auto _ : state) {
        bench::SimProcess simulator({"--replay", capture, "--speed", rate == 0 ? "1000" : "1"});
        if (simulator.path.empty()) {
            state.SkipWithError("lumo-sim did not start");
            break;
        }
        base::SystemClock clock;
        QWidget window;
        QPushButton prijimat(&window);
        QComboBox list(&window);
        QLabel firmware(&window);
        QRadioButton debug(&window), config(&window);
        QButtonGroup mode;
        mode.addButton(&debug, 0);
        mode.addButton(&config, 1);
        debug.setChecked(true);
        QLineEdit id(&window);
        QTimer timer1;
        timer1.setInterval(link::kReceiveTickMs);
        base::NameTables tables = ReceiveRig::sampleTables();
        log::LogWriter writer(clock, tables);
        log::LogView view;
        view.resize(800, 450);
        view.show();
        writer.setLogSink(&view);
        ViewLog receiveLog(writer, view);
        QuietPrompter prompter;
        link::LinkWidgets w;
        w.prijimatButton = &prijimat;
        w.seznamZarizeni = &list;
        w.firmwareLabel = &firmware;
        w.radioGroup1 = &mode;
        w.idEdit = &id;
        link::QtReceiveTimer receiveTimer(&timer1);
        w.timer1 = &receiveTimer;
        const std::string port = simulator.path;
        link::LinkController controller(
            w,
            [port] { return std::unique_ptr<link::FtDriver>(new link::TtyDriver("", link::PortsFromOptions({port}, ""))); },
            prompter, clock, receiveLog, nullptr, &window);

        const auto runLoopMs = [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        const std::int64_t cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t wall0 = cpuNs(CLOCK_MONOTONIC);
        // The replay starts when receiving does.
        prijimat.click();
        if (!timer1.isActive()) {
            state.SkipWithError("receiving did not start");
            break;
        }
        runLoopMs(static_cast<int>(playS * 1000) + 1000);
        const double wallS = static_cast<double>(cpuNs(CLOCK_MONOTONIC) - wall0) / 1e9;
        const double cpuS = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e9;
        timer1.stop();
        state.SetIterationTime(wallS);
        state.counters["msgs_in_capture"] = static_cast<double>(inCapture);
        state.counters["logged_msgs"] = static_cast<double>(receiveLog.messages);
        state.counters["lost_msgs"] = static_cast<double>(inCapture - receiveLog.messages);
        state.counters["buffer_full_lines"] = static_cast<double>(receiveLog.bufferFull);
        state.counters["cpu_pct"] = 100.0 * cpuS / wallS;
    }
    std::error_code ec;
    std::filesystem::remove(capture, ec);
}
BENCHMARK(BM_ReceiveInTheWindowOverPty)
    ->ArgName("msgs_per_s")
    ->Arg(50)
    ->Arg(600)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
