// Receiving a saturated bus: a bus device that talks without pause at 57 600 Bd, the
// simulated configurator forwarding it at the line rate with its time reports, the
// receive loop reading it tick by tick into a shown log view (with painting). Prints the
// CPU share that receiving takes of one core, with and without the time spent inside the
// simulated device (on hardware that work happens in the configurator).
//
// Two cases: on the virtual clock (CPU over the bus time covered; the loop's 5 ms waits
// after each poll cost nothing there), and in real time on the system clock for a few
// seconds, where the 5 ms waits, the read time-outs and the 50 ms timer are real: the
// loop is ticked by a 50 ms timer that sleeps to its next tick, as Timer1 does, and the
// share is process CPU over wall time.
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"
#include "sim/VirtualBusDevice.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"
#include "link/ReceiveLog.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "log/LogWriter.h"
#include "log/gui/LogView.h"

#include <QApplication>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {

using namespace lumo;

std::int64_t cpuNs(clockid_t which)
{
    timespec t{};
    clock_gettime(which, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class QuietPrompter final : public base::Prompter {
public:
    base::PromptAnswer message(base::PromptKind, const std::string&, base::PromptButtons) override
    {
        ++boxes;
        return base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog&) override { return 0; }
    int boxes = 0;
};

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
        }
    }
    void receive(const sim::Bytes&, std::int64_t, sim::BusPort&) override {}
    long sent = 0;

private:
    sim::Bytes next()
    {
        const std::uint8_t n = static_cast<std::uint8_t>(m_count++);
        switch (m_count % 5) {
        case 0: return sim::BuildBusMessage(11, 0, 0x50, n, {1, 0x00, 0x00, 0xAC, 0x41});  // Double
        case 1: return sim::BuildBusMessage(3, 0x30, 0x50, n, {1, static_cast<std::uint8_t>(n & 1)}); // Byte
        case 2: return sim::BuildBusMessage(13, 0, 0x50, n, {2, n, 0x12, 0x34, 0x56});     // Long
        case 3: return sim::BuildBusMessage(4, 0x21, 0x50, n, {3, 1, 2, 3, 4, 5, 6, 7, 8}); // Array
        default: return sim::BuildBusMessage(2, 0x21, 0x50, n, {3, 1});                   // Accept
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
    void ScrollToEnd() override { m_view.moveCaretToEnd(); }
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
    // The sample tables the build puts next to the programs (one folder up from here).
    static base::NameTables sampleTables()
    {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? base::NameTables{} : base::LoadNameTables({self.parent_path().parent_path()});
    }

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
            clock.sleepMs(50);
            rig.loop.Timer1Timer();
            QCoreApplication::processEvents();
        }
        const double cpuS = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e9;
        const double simS = static_cast<double>(rig.driver.insideNs - inside0) / 1e9;
        const double busS = static_cast<double>(clock.nowUs() - virtual0) / 1e6;
        const double share = (cpuS - simS) / busS;
        state.counters["bus_s"] = busS;
        state.counters["cpu_share_pct"] = 100.0 * share;
        state.counters["sim_share_pct"] = 100.0 * simS / busS;
        state.counters["bus_msgs_per_s"] = static_cast<double>(chatter.sent) / (kBurstMs / 1000.0);
        state.counters["logged_msgs_per_s"] = static_cast<double>(rig.receiveLog.messages) / busS;
        state.counters["buffer_full_lines"] = static_cast<double>(rig.receiveLog.bufferFull);
        std::printf("virtual clock, saturated bus %.1f s: receiving took %.2f %% of one core (target <= 5 %%); "
                    "simulated device %.2f %%; %ld bus messages, %ld logged, %ld \"Buffer full\", %d boxes\n",
                    busS, 100.0 * share, 100.0 * simS / busS, chatter.sent, rig.receiveLog.messages,
                    rig.receiveLog.bufferFull, rig.prompter.boxes);
    }
}
BENCHMARK(BM_ReceiveSaturatedBus)->Iterations(1)->Unit(benchmark::kMillisecond);

// Real time: Timer1 every 50 ms (a tick that overran fires at once and the next one
// 50 ms later, as Qt's timers do), the 5 ms waits after each poll, the driver's read
// time-outs and the painting of the log view all take the time they take.
void BM_ReceiveSaturatedBusRealTime(benchmark::State& state)
{
    constexpr std::int64_t kBurstMs = 4000;
    constexpr std::int64_t kTickMs = 50;
    for (auto _ : state) {
        base::SystemClock clock;
        ReceiveRig rig(clock);
        rig.loop.PrijimatButtonClick();
        const std::int64_t startMs = clock.tickMs() + kTickMs;
        auto& chatter = static_cast<Chatterbox&>(
            rig.device.addDevice(std::make_unique<Chatterbox>(startMs, startMs + kBurstMs)));

        const std::int64_t cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const std::int64_t wall0 = cpuNs(CLOCK_MONOTONIC);
        const std::int64_t inside0 = rig.driver.insideNs;
        const long writes0 = rig.driver.writes;
        std::int64_t nextTickMs = clock.tickMs() + kTickMs;
        std::int64_t longestTickMs = 0;
        long ticks = 0, lateTicks = 0;
        while (rig.timer.enabled() && clock.tickMs() < startMs + kBurstMs + 200) {
            const std::int64_t now = clock.tickMs();
            if (nextTickMs > now)
                clock.sleepMs(nextTickMs - now);
            const std::int64_t tickStart = clock.tickMs();
            rig.loop.Timer1Timer();
            QCoreApplication::processEvents();
            const std::int64_t tickEnd = clock.tickMs();
            longestTickMs = std::max(longestTickMs, tickEnd - tickStart);
            ++ticks;
            nextTickMs += kTickMs;
            if (nextTickMs < tickEnd) {
                ++lateTicks;
                nextTickMs = tickEnd + kTickMs;
            }
        }
        const double wallS = static_cast<double>(cpuNs(CLOCK_MONOTONIC) - wall0) / 1e9;
        const double cpuS = static_cast<double>(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e9;
        const double simS = static_cast<double>(rig.driver.insideNs - inside0) / 1e9;
        const double total = cpuS / wallS;
        const double share = (cpuS - simS) / wallS;
        state.counters["wall_s"] = wallS;
        state.counters["cpu_total_pct"] = 100.0 * total;
        state.counters["cpu_share_pct"] = 100.0 * share;
        state.counters["bus_msgs_per_s"] = static_cast<double>(chatter.sent) / (kBurstMs / 1000.0);
        state.counters["logged_msgs_per_s"] = static_cast<double>(rig.receiveLog.messages) / wallS;
        state.counters["buffer_full_lines"] = static_cast<double>(rig.receiveLog.bufferFull);
        state.counters["longest_tick_ms"] = static_cast<double>(longestTickMs);
        const double pollsPerS = static_cast<double>(rig.driver.writes - writes0) / wallS;
        state.counters["polls_per_s"] = pollsPerS;
        std::printf("real time, saturated bus %.1f s (wall): process CPU %.2f %% of one core; receiving without the "
                    "simulated device %.2f %% (target <= 5 %%)\n"
                    "  %ld bus messages (%.0f/s), %ld received (%.0f/s), %ld \"Buffer full\", %d boxes; "
                    "%ld ticks, %ld late, longest tick %lld ms; %.0f polls/s\n",
                    wallS, 100.0 * total, 100.0 * share, chatter.sent,
                    static_cast<double>(chatter.sent) / (kBurstMs / 1000.0), rig.receiveLog.messages,
                    static_cast<double>(rig.receiveLog.messages) / wallS, rig.receiveLog.bufferFull,
                    rig.prompter.boxes, ticks, lateTicks, static_cast<long long>(longestTickMs), pollsPerS);
    }
}
BENCHMARK(BM_ReceiveSaturatedBusRealTime)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
