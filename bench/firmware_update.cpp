// A 64 KiB firmware update, its bytes taking their line time at 57 600 Bd, with the
// progress window shown (offscreen): the update's time against the line-rate minimum
// (1 024 blocks x 66 bytes x 10 bits / 57 600 Bd = 11.73 s; target at most 1.10 x over
// the pseudo-terminal) and the longest time the window waited for its next chance to
// repaint and take "Stop" (target at most 100 ms). What the protocol itself adds to the
// line time (0.5 ms of programming per block, the 200 ms erase, the 100 ms pause after
// the purge) puts its floor at about 1.07 x.
//
// Three cases: on the virtual clock (the modelled time, reported as the iteration time;
// the pauses, the erase and the waits cost nothing real); in real time with the
// simulated configurator inside the process; and in real time over a pseudo-terminal
// to lumo-sim --line-rate through the tty backend, as the program updates a device.
// The real-time cases repeat (min / median / max of x_minimum).
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/Version.h"
#include "controls/TGauge.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/gui/TProgressForm.h"
#include "firmware/gui/WindowProgress.h"
#include "link/ConfiguratorLink.h"
#include "link/TtyDriver.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"

#include "QtBenchmarkMain.h"
#include "SimProcess.h"
#include "support/QuietPrompter.h"

#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lumo;
using test::QuietPrompter;

constexpr double kLineMinimumS = 1024.0 * 66 * 10 / 57600;

// The window's progress, with the gaps between its chances to process events measured
// on the update's clock and Gauge1's paints counted.
class MeasuredProgress final : public firmware::UpdateProgress, public QObject {
public:
    MeasuredProgress(firmware::TProgressForm& form, base::Clock& clock) : m_inner(form, clock), m_clock(clock)
    {
        form.Gauge1->installEventFilter(this);
    }
    void begin(int blocks) override
    {
        m_inner.begin(blocks);
        mark();
    }
    void blockWritten(int done) override
    {
        m_inner.blockWritten(done);
        mark();
    }
    void idle() override
    {
        m_inner.idle();
        mark();
    }
    bool stillWanted() override { return m_inner.stillWanted(); }
    void end() override { m_inner.end(); }

    double longestGapMs = 0;
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }

private:
    void mark()
    {
        std::int64_t now = 0;
        m_clock.queryCounter(now);
        if (m_marked)
            longestGapMs = std::max(longestGapMs, static_cast<double>(now - m_last) * 1000.0 /
                                                      static_cast<double>(m_clock.counterFrequency()));
        m_last = now;
        m_marked = true;
    }
    firmware::WindowProgress m_inner;
    base::Clock& m_clock;
    std::int64_t m_last = 0;
    bool m_marked = false;
};

// The whole program memory but its last byte: blocks 0 to 1023.
firmware::FirmwareImage sampleImage()
{
    firmware::FirmwareImage image;
    image.ImageSize = 65536;
    image.bytes.assign(65536, 0xFF);
    for (std::size_t i = 0; i + 1 < image.bytes.size(); ++i)
        image.bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    image.LowestAddress = 0;
    image.EndAddress = 0xFFFF;
    return image;
}

// The program's link over a driver, connected as "Prohledat USB" does.
struct LinkRig {
    LinkRig(link::FtDriver& driver, base::Clock& c)
        : clock(c), configurator(driver, prompter, c), settings(configurator),
          discovery(configurator, view, settings)
    {
    }
    void connect()
    {
        discovery.buildDate = base::parseBuildDate(base::kBuildDate);
        discovery.ProhledatButtonClick();
    }

    base::Clock& clock;
    QuietPrompter prompter;
    link::ConfiguratorLink configurator;
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings;
    link::Discovery discovery;
    firmware::FirmwareImage image = sampleImage();
};

// The simulated configurator inside the process.
struct SimulatedRig {
    explicit SimulatedRig(base::Clock& c) : driver(c), device(driver.addDevice()), rig(driver, c)
    {
        device.setLineRate(57600);
        device.setRecording(false);
        driver.setRecording(false);
        rig.connect();
    }
    bool imageLanded() const { return device.bootloader().memory() == rig.image.bytes; }

    sim::SimulatedDriver driver;
    sim::SimulatedConfigurator& device;
    LinkRig rig;
};

// lumo-sim --line-rate as a child process (ended when this goes) behind the tty backend.
struct PtyRig {
    explicit PtyRig(base::Clock& c) : simulator({"--line-rate", "--no-devices"})
    {
        if (simulator.path.empty())
            return;
        driver = std::make_unique<link::TtyDriver>("", link::PortsFromOptions({simulator.path}, ""));
        rig = std::make_unique<LinkRig>(*driver, c);
        rig->connect();
    }
    // lumo-sim keeps what was written to itself; the update's answers say it landed.
    bool imageLanded() const { return true; }

    bench::SimProcess simulator; // first, so that it ends after the link has closed
    std::unique_ptr<link::TtyDriver> driver;
    std::unique_ptr<LinkRig> rig;
};

LinkRig* rigOf(SimulatedRig& r) { return &r.rig; }
LinkRig* rigOf(PtyRig& r) { return r.rig.get(); }

template <class P>
P makeProgress(firmware::TProgressForm& form, base::Clock& clock)
{
    if constexpr (std::is_same_v<P, MeasuredProgress>)
        return P(form, clock);
    else
        return P();
}

// The progress lumo-cli shows off a terminal: none.
class QuietProgress final : public firmware::UpdateProgress {
public:
    void begin(int) override {}
    void blockWritten(int) override {}
    void idle() override {}
    bool stillWanted() override { return true; }
    void end() override {}
    double longestGapMs = 0;
    long paints = 0;
};

template <class Rig, class ClockT, class Progress = MeasuredProgress>
void runUpdate(benchmark::State& state, ClockT& clock, bool manualTime)
{
    double seconds = 0, gapMs = 0;
    long paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rig made(clock);
        LinkRig* rig = rigOf(made);
        if (!rig) {
            state.SkipWithError("lumo-sim did not start");
            return;
        }
        firmware::TProgressForm form;
        Progress progress = makeProgress<Progress>(form, clock);
        firmware::FirmwareUpdate update(rig->configurator, progress);
        state.ResumeTiming();
        const std::int64_t t0 = clock.tickMs();
        const std::string result = update.BootloaderUpdate(rig->image, "Lumo configurator v.2");
        const std::int64_t t1 = clock.tickMs();
        progress.end();
        if (!result.empty() || !made.imageLanded()) {
            state.SkipWithError(("update failed: " + result).c_str());
            return;
        }
        seconds = static_cast<double>(t1 - t0) / 1000.0;
        gapMs = std::max(gapMs, progress.longestGapMs);
        paints = progress.paints;
        if (manualTime)
            state.SetIterationTime(seconds);
    }
    state.counters["update_s"] = seconds;
    state.counters["line_minimum_s"] = kLineMinimumS;
    state.counters["x_minimum"] = seconds / kLineMinimumS;
    state.counters["longest_gap_ms"] = gapMs;
    state.counters["gauge_paints"] = static_cast<double>(paints);
}

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_Update64KiB_VirtualClock(benchmark::State& state)
{
    base::VirtualClock clock;
    runUpdate<SimulatedRig>(state, clock, true);
}
BENCHMARK(BM_Update64KiB_VirtualClock)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_Update64KiB_RealTime(benchmark::State& state)
{
    base::SystemClock clock;
    runUpdate<SimulatedRig>(state, clock, true);
}
BENCHMARK(BM_Update64KiB_RealTime)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

// Argument 1: with the progress window, as the program; 0: without, as lumo-cli flash
// writing to a file.
void BM_Update64KiB_OverPty(benchmark::State& state)
{
    base::SystemClock clock;
    if (state.range(0) != 0)
        runUpdate<PtyRig>(state, clock, true);
    else
        runUpdate<PtyRig, base::SystemClock, QuietProgress>(state, clock, true);
}
BENCHMARK(BM_Update64KiB_OverPty)
    ->ArgName("window")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
