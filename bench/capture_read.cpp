// Opening a capture: reading and rendering 1 000 000 messages into the log view, as
// "Otevřít záznam…" does, with and without time lines; and a capture twice the size the
// view takes, of which the newest 1 000 000 are shown.
// Target: <= 2 s for 1 000 000 messages.
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "bus/CaptureFile.h"
#include "capture/CapturePlayer.h"
#include "capture/EventClock.h"
#include "capture/WriterReceiveLog.h"
#include "log/LogWriter.h"
#include "log/gui/LogView.h"

#include <QCoreApplication>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace lumo;

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kMessages = 1'000'000;

// A capture of count messages of the usual kinds (most 7 to 15 bytes), a time report
// before three of four, a status line now and then.
std::map<std::size_t, std::string> g_made;

// Made once per count and cached in g_made, so every benchmark that asks for the same count reuses
// one file; the returned reference stays valid because std::map never moves its elements, and main
// deletes each file at exit. The pid in the name keeps concurrent runs apart.
const std::string& capturePath(std::size_t count)
{
    auto& path = g_made[count];
    if (!path.empty())
        return path;
    path = (fs::temp_directory_path() / ("bench_capture_read_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(count) + ".lumocap"))
               .string();
    // Eight fixed messages, parsed once and cycled by i % 8.
    const char* hex[] = {
        "01 FE 01 0B 00 03 10 00 01 7F 9E",
        "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A",
        "0B FE 01 0B 00 01 00 00 AC 41 5A",
        "0D FE 01 0B 00 02 78 56 34 12 5A",
        "06 FE 01 0A 00 04 02 0B 41 5A",
        "0F FE 01 0F 00 04 00 05 12 34 41 42 00 07 5A",
        "03 30 21 08 00 01 01 5E",
        "0A 01 02 07 00 32 46",
    };
    std::vector<std::vector<std::uint8_t>> messages;
    for (const char* h : hex)
        messages.push_back(*base::parseHexBytes(h));
    std::string out;
    // Each step adds 20 000 plus (i % 7) × 1 013, so gaps run from 20 000 to 26 078; for example,
    // i = 3 adds 23 039.
    std::int64_t t = 1718028202'000000;
    bus::appendCaptureHeader(out, t);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (std::size_t i = 0; i < count; ++i) {
        t += 20'000 + static_cast<std::int64_t>(i % 7) * 1'013;
        const auto& m = messages[i % messages.size()];
        // Every fourth message (i = 0, 4, 8, …) gets -1 as the last argument; the others get i %
        // 500, so i = 5 gives 5.
        bus::appendCaptureMessage(out, t, m.data(), m.size(), i % 4 == 0 ? -1 : static_cast<std::int32_t>(i % 500));
        // Fires at i = 4999, 9999, …, giving 200 status lines per million messages.
        if (i % 5000 == 4999)
            bus::appendCaptureText(out, bus::CaptureEvent::Kind::Status, t, "Buffer full");
        // The text is flushed to the file whenever it exceeds 1 MiB (1 048 576 bytes), so memory
        // stays bounded for the two-million capture; the fwrite after the loop writes the
        // remainder.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return path;
}

// Only the building of the writer chain, the load, the caret move and the event processing are
// timed; creating the view, reading its line count and destroying it happen while timing is
// paused. load keeps the last iteration's result for the counters.
void open(benchmark::State& state, std::size_t messages, bool times)
{
    const std::string& path = capturePath(messages);
    base::NameTables tables;
    tables.extendedTypes = {0, 4, 4, 4, 4};
    tables.extendedDescriptions = {"", "x", "x", "x", "Zápis parametru;Adr(2);Jmeno[Text];Pole[4]"};
    base::SystemClock system;
    capture::CaptureLoad load;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<log::LogView>();
        view->resize(1200, 800);
        state.ResumeTiming();
        capture::EventClock clock(system);
        log::LogWriter writer(clock, tables);
        writer.setLogSink(view.get());
        writer.renderer().setShowTimes(times);
        capture::WriterReceiveLog receiveLog(writer);
        capture::CapturePlayer player(receiveLog, clock, &writer.renderer());
        // The limit is 1 000 000 + 200, which leaves room for one million messages plus their 200
        // status lines; in the two-million case the rest is reported as events_left_out.
        load = capture::loadCapture(path, player, kMessages + kMessages / 5000);
        view->moveCaretToEnd();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["view_lines"] = static_cast<double>(view->document().lineCount());
        view.reset();
        state.ResumeTiming();
    }
    state.counters["events_shown"] = static_cast<double>(load.events);
    state.counters["events_left_out"] = static_cast<double>(load.leftOut);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

// Reading alone: the file's lines parsed into events, nothing shown.
void BM_ReadMillionMessages(benchmark::State& state)
{
    const std::string& path = capturePath(kMessages);
    std::uint64_t events = 0;
    // events is reset on every pass, so the counter reports a single read of the file.
    for (auto _ : state) {
        bus::CaptureReader reader(path);
        bus::CaptureEvent e;
        events = 0;
        while (reader.next(e))
            ++events;
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_ReadMillionMessages)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenMillionMessages(benchmark::State& state) { open(state, kMessages, false); }
BENCHMARK(BM_OpenMillionMessages)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenMillionMessagesWithTimes(benchmark::State& state) { open(state, kMessages, true); }
BENCHMARK(BM_OpenMillionMessagesWithTimes)->Iterations(3)->Unit(benchmark::kMillisecond);

// Twice what the view takes: counted first, then the newest million shown.
void BM_OpenNewestMillionOfTwo(benchmark::State& state) { open(state, 2 * kMessages, false); }
BENCHMARK(BM_OpenNewestMillionOfTwo)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The captures are removed only after all benchmarks have run, because several benchmarks share
// the same file.
int main(int argc, char** argv)
{
    const int rc = runQtBenchmarks(argc, argv);
    for (const auto& [count, path] : g_made)
        fs::remove(path);
    return rc;
}
