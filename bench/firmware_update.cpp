// A 64 KiB firmware update through the simulated configurator inside the process, its
// bytes taking their line time at 57 600 Bd, with the progress window shown (offscreen):
// the update's time against the line-rate minimum (1 024 blocks x 66 bytes x 10 bits /
// 57 600 Bd = 11.73 s; target at most 1.15 x) and the longest time the window waited for
// its next chance to repaint and take "Stop" (target at most 100 ms).
//
// Two cases: on the virtual clock (the modelled time, reported as the iteration time;
// the pauses, the erase and the polls cost nothing real), and in real time on the system
// clock, where sleeps, polls and the host's spinning on the transmit queue are real.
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
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/HardwareSettings.h"
#include "link/HostProtocol.h"

#include "QtBenchmarkMain.h"
#include "support/QuietPrompter.h"

#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace lumo;
using test::QuietPrompter;

constexpr double kLineMinimumS = 1024.0 * 66 * 10 / 57600;

// The window's progress, with the gaps between its chances to process events measured
// on the update's clock and Gauge1's paints counted.
class MeasuredProgress final : public firmware::UpdateProgress, public QObject {
public:
    MeasuredProgress(firmware::TProgressForm& form, base::Clock& clock) : m_inner(form), m_clock(clock)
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

struct UpdateRig {
    explicit UpdateRig(base::Clock& c)
        : clock(c), driver(c), device(driver.addDevice()), configurator(driver, prompter, c),
          settings(configurator), discovery(configurator, view, settings)
    {
        device.setLineRate(57600);
        device.setRecording(false);
        driver.setRecording(false);
        discovery.buildDate = base::parseBuildDate(base::kBuildDate);
        discovery.ProhledatButtonClick();
        // The whole program memory but its last byte: blocks 0 to 1023.
        image.ImageSize = 65536;
        image.bytes.assign(65536, 0xFF);
        for (std::size_t i = 0; i + 1 < image.bytes.size(); ++i)
            image.bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        image.LowestAddress = 0;
        image.EndAddress = 0xFFFF;
    }

    base::Clock& clock;
    QuietPrompter prompter;
    sim::SimulatedDriver driver;
    sim::SimulatedConfigurator& device;
    link::ConfiguratorLink configurator;
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings;
    link::Discovery discovery;
    firmware::FirmwareImage image;
};

template <class ClockT>
void runUpdate(benchmark::State& state, ClockT& clock, bool manualTime)
{
    double seconds = 0, gapMs = 0;
    long paints = 0;
    for (auto _ : state) {
        UpdateRig rig(clock);
        firmware::TProgressForm form;
        MeasuredProgress progress(form, clock);
        firmware::FirmwareUpdate update(rig.configurator, progress);
        const std::int64_t t0 = clock.tickMs();
        const std::string result = update.BootloaderUpdate(rig.image, "Lumo configurator v.2");
        const std::int64_t t1 = clock.tickMs();
        progress.end();
        if (!result.empty() || rig.device.bootloader().memory() != rig.image.bytes) {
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

void BM_Update64KiB_VirtualClock(benchmark::State& state)
{
    base::VirtualClock clock;
    runUpdate(state, clock, true);
}
BENCHMARK(BM_Update64KiB_VirtualClock)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_Update64KiB_RealTime(benchmark::State& state)
{
    base::SystemClock clock;
    runUpdate(state, clock, false);
}
BENCHMARK(BM_Update64KiB_RealTime)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return runQtBenchmarks(argc, argv); }
