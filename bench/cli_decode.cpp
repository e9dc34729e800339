// lumo-cli decode as a user runs it: the built program as a process, its stdin a file of
// 2 000 000 hex messages (one a line), or decode --capture of a capture of 2 000 000
// messages; its output to /dev/null or to a pipe this program drains. Reported per run:
// messages/s over the wall-clock time from the start of the process to its end, messages
// per second of its CPU time (user + system, from wait4), and its peak resident memory.
// Targets: >= 2 000 000 messages/s with <= 8 MB resident from stdin, >= 2 000 000
// messages/s with --capture.
//
// Baselines in the same run: `cat` of the same input (what moving the bytes costs) and
// the rendering alone in this process (render, cut and join the lines into a buffer,
// the same messages, no I/O).
//
// Repetitions give min / median / max: ./build/bench/bench_cli_decode
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "bus/CaptureFile.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

using namespace lumo;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMessages = 2'000'000;
const std::string kLumoCli = std::string(LUMO_BINARY_DIR) + "/lumo-cli";
const std::string kTablesDir = std::string(LUMO_SOURCE_DIR) + "/data";

// A mix of the traffic a busy bus carries, 7 to 15 bytes.
const char* const kHex[] = {
    "01 FE 01 0B 00 03 10 00 01 7F 9E",
    "07 01 FE 0E 00 04 10 00 04 01 02 03 04 5A",
    "03 FE 01 08 00 0B 41 5A",
    "0B FE 01 0B 00 01 00 00 AC 41 5A",
    "0D FE 01 0B 00 02 78 56 34 12 5A",
    "05 FE 01 08 00 0B 41 5A",
    "06 FE 01 0A 00 04 02 0B 41 5A",
    "0A 01 02 07 00 32 46",
    "0F FE 01 0F 00 04 00 05 12 34 41 42 00 07 5A",
    "10 FE 01 0C 00 48 65 6C 6C 6F 21 5A",
};

std::vector<std::vector<std::uint8_t>> sampleMessages()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const char* h : kHex)
        out.push_back(*base::parseHexBytes(h));
    return out;
}

std::string scratchPath(const char* name)
{
    return (fs::temp_directory_path() / ("bench_cli_decode_" + std::to_string(::getpid()) + "_" + name)).string();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

struct Inputs {
    std::string hexLines;
    std::string capture;
    Inputs() : hexLines(scratchPath("messages.txt")), capture(scratchPath("messages.lumocap"))
    {
        std::string text;
        for (std::size_t i = 0; i < kMessages; ++i)
            (text += kHex[i % std::size(kHex)]) += '\n';
        writeFile(hexLines, text);
        text = std::string();
        const auto messages = sampleMessages();
        std::string cap;
        std::int64_t t = 1718028202'000000;
        bus::appendCaptureHeader(cap, t);
        for (std::size_t i = 0; i < kMessages; ++i) {
            t += 1'000 + static_cast<std::int64_t>(i % 7) * 13;
            const auto& m = messages[i % messages.size()];
            bus::appendCaptureMessage(cap, t, m.data(), m.size(), i % 4 == 0 ? -1 : static_cast<std::int32_t>(i % 500));
        }
        writeFile(capture, cap);
    }
    ~Inputs()
    {
        std::error_code ec;
        fs::remove(hexLines, ec);
        fs::remove(capture, ec);
    }
};

const Inputs& inputs()
{
    static const Inputs made;
    return made;
}

enum class Output { DevNull, Pipe };

struct RunResult {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakRssMB = 0;
    double outputMB = 0;
    bool ok = false;
};

// The peak resident memory of a running process so far (VmHWM), MB; 0 once it has ended.
// wait4's ru_maxrss cannot tell it: the kernel carries the spawning process's own peak
// (this benchmark's, with its inputs made in memory) over the exec into the child's.
double peakRssMB(pid_t pid)
{
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    double mb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            mb = std::strtod(line + 6, nullptr) / 1024.0; // in kB
    std::fclose(f);
    return mb;
}

// Runs argv with stdin from the file stdinPath (none: /dev/null) and its stdout to
// /dev/null or a pipe read here to its end. The peak memory is sampled every 2 ms while
// it runs.
RunResult runProcess(const std::vector<std::string>& args, const std::string& stdinPath, Output output)
{
    RunResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(),
                                     O_RDONLY, 0);
    int pipeFds[2] = {-1, -1};
    if (output == Output::Pipe) {
        if (::pipe(pipeFds) != 0)
            return result;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output == Output::Pipe)
        ::close(pipeFds[1]);
    if (spawned != 0) {
        if (output == Output::Pipe)
            ::close(pipeFds[0]);
        return result;
    }
    std::size_t outBytes = 0;
    bool outputOpen = output == Output::Pipe;
    bool running = true;
    int status = 0;
    rusage usage{};
    std::vector<char> buffer(1 << 16);
    while (running || outputOpen) {
        if (outputOpen) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 2) > 0) {
                const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
                if (n > 0)
                    outBytes += static_cast<std::size_t>(n);
                else if (n == 0)
                    outputOpen = false;
            }
        } else {
            ::usleep(2000);
        }
        if (running) {
            result.peakRssMB = std::max(result.peakRssMB, peakRssMB(pid));
            if (::wait4(pid, &status, WNOHANG, &usage) == pid)
                running = false;
        }
    }
    if (output == Output::Pipe)
        ::close(pipeFds[0]);
    const auto t1 = std::chrono::steady_clock::now();
    result.seconds = std::chrono::duration<double>(t1 - t0).count();
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.outputMB = static_cast<double>(outBytes) / 1e6;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void reportRuns(benchmark::State& state, const std::vector<std::string>& args, const std::string& stdinPath,
                Output output)
{
    RunResult r;
    for (auto _ : state) {
        r = runProcess(args, stdinPath, output);
        if (!r.ok) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["msg/s"] = static_cast<double>(kMessages) / r.seconds;
    // Per second of the process's own CPU time: what a machine with a core to spare sees.
    state.counters["msg/cpu_s"] = static_cast<double>(kMessages) / r.cpuSeconds;
    state.counters["peak_rss_MB"] = r.peakRssMB;
    if (output == Output::Pipe)
        state.counters["out_MB"] = r.outputMB;
}

void BM_DecodeStdin(benchmark::State& state)
{
    reportRuns(state, {kLumoCli, "decode", "--tables", kTablesDir}, inputs().hexLines,
               static_cast<Output>(state.range(0)));
}

void BM_DecodeCapture(benchmark::State& state)
{
    reportRuns(state, {kLumoCli, "decode", "--tables", kTablesDir, "--capture", inputs().capture}, {},
               static_cast<Output>(state.range(0)));
}

// Baseline: the bytes of the same input moved by cat.
void BM_CatStdin(benchmark::State& state)
{
    reportRuns(state, {"cat"}, inputs().hexLines, static_cast<Output>(state.range(0)));
}

// Baseline: the same messages rendered, cut and joined into one buffer in this process.
class JoinSink final : public log::LogSink {
public:
    void writeLine(const log::CutLine& line) override
    {
        text += line.text;
        text += '\n';
        if (text.size() > (1u << 18))
            text.clear();
    }
    void clearLog() override {}
    std::string text;
};

void BM_RenderAlone(benchmark::State& state)
{
    const auto messages = sampleMessages();
    const base::NameTables tables = base::LoadNameTables({kTablesDir});
    base::SystemClock clock;
    double seconds = 0, cpuSeconds = 0;
    const auto threadCpuS = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    for (auto _ : state) {
        log::LogWriter writer(clock, tables);
        JoinSink sink;
        writer.setLogSink(&sink);
        writer.renderer().setMarkDamaged(true);
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuS();
        for (std::size_t i = 0; i < kMessages; ++i) {
            const auto& m = messages[i % messages.size()];
            writer.LogBusMessage(m.data(), m.size(), log::kNoHwDelta);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuSeconds = threadCpuS() - cpu0;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.counters["msg/s"] = static_cast<double>(kMessages) / seconds;
    state.counters["msg/cpu_s"] = static_cast<double>(kMessages) / cpuSeconds;
}

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void asProcessRuns(benchmark::internal::Benchmark* b)
{
    b->ArgName("pipe")->Arg(0)->Arg(1);
    b->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    b->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf);
}

BENCHMARK(BM_CatStdin)->Apply(asProcessRuns);
BENCHMARK(BM_DecodeStdin)->Apply(asProcessRuns);
BENCHMARK(BM_DecodeCapture)->Apply(asProcessRuns);
BENCHMARK(BM_RenderAlone)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

} // namespace

BENCHMARK_MAIN();
