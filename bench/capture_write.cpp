// Recording a capture: what the recorder adds to each received message on its way to
// the log, and how many bytes a message takes in the file.
// Targets: <= 1 us per message on top of receiving; <= 64 bytes per typical 11-byte
// message (with the configurator's time report before it).
#include "base/Clock.h"
#include "capture/CaptureRecorder.h"
#include "link/ReceiveLog.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

using namespace lumo;

namespace {

namespace fs = std::filesystem;

// The log behind the recorder: takes the message and does nothing, so that only the
// recorder's own work is measured.
struct NullLog final : link::ReceiveLog {
    void LogBusMessage(const std::uint8_t* bytes, std::size_t, std::int32_t) override
    {
        benchmark::DoNotOptimize(bytes);
    }
    void AppendLogLine(std::string_view) override {}
    void ScrollToEnd() override {}
};

// Typical traffic: 11-byte messages (Config with one data byte, Double, Long) with
// hardware times of a busy bus (0 to 999 ms).
struct Traffic {
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::int32_t> hw;
    Traffic()
    {
        std::mt19937 rng(11);
        for (int i = 0; i < 4096; ++i) {
            std::vector<std::uint8_t> m{static_cast<std::uint8_t>(i % 3 == 0 ? 0x01 : i % 3 == 1 ? 0x0B : 0x0D),
                                        0xFE, 0x01, 0x0B, 0x00};
            while (m.size() < 11)
                m.push_back(static_cast<std::uint8_t>(rng()));
            messages.push_back(m);
            hw.push_back(static_cast<std::int32_t>(rng() % 1000));
        }
    }
};

void record(benchmark::State& state, bool recording)
{
    const Traffic traffic;
    base::SystemClock clock;
    NullLog inner;
    capture::CaptureRecorder recorder(inner, clock);
    const fs::path path = fs::temp_directory_path() / ("bench_capture_" + std::to_string(::getpid()) + ".lumocap");
    if (recording)
        recorder.start(path.string());
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = traffic.messages[i % traffic.messages.size()];
        recorder.LogBusMessage(m.data(), m.size(), traffic.hw[i % traffic.hw.size()]);
        if (++i % 1000 == 0)
            recorder.flushIfDue(); // the receive tick's call
    }
    recorder.stop();
    if (recording) {
        state.counters["bytes_per_message"] =
            static_cast<double>(fs::file_size(path)) / static_cast<double>(state.iterations());
        fs::remove(path);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The receive log without recording: the baseline.
void BM_PassOnNotRecording(benchmark::State& state) { record(state, false); }
BENCHMARK(BM_PassOnNotRecording);

// Recording into a file on the temporary folder's disk: stamp, format, write.
void BM_RecordMessage(benchmark::State& state) { record(state, true); }
BENCHMARK(BM_RecordMessage)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
