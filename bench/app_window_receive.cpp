// The window receiving, end to end: the built lumo-tester, a process of its own on an X
// display, receives a capture played by lumo-sim --replay over a pseudo-terminal at a
// steady 50 and 600 messages a second. "Přijímat" is chosen from the keyboard (F5, sent
// by xdotool); after a warm-up the whole process's CPU time (utime + stime of every
// thread, /proc/<pid>/stat) is read over a fixed stretch of wall time. When the capture
// has been played, the program is asked for its log's text (LUMO_PROBE, "log PATH" on
// its standard input) and every message's line is looked for in it, in order: the count
// of lines found is measured, not written in.
//
// Baselines measured in the same run, on the same feed: the same program with its window
// unmapped (xdotool windowunmap: everything but painting), and the shown program
// receiving a quiet bus (lumo-sim --no-devices: the receive timer and its polls alone).
// Each case runs --runs times (3), interleaved, and is reported as min / median / max.
// Targets: <= 2 % of a core at 50 messages/s, <= 5 % at 600/s, nothing lost.
//
// Runs itself under xvfb-run (a 1600 x 1000 display of its own) unless LUMO_IN_XVFB is
// set; needs xvfb-run and xdotool (Debian packages xvfb, xdotool). Options:
//   --runs N       runs of each case (default 3)
//   --seconds S    measured stretch of each run (default 10; 2 s of warm-up before it)
//   --rates A,B    messages per second (default 50,600)
//   --tester PATH  the program to measure (default: lumo-tester of this build); a program
//                  without LUMO_PROBE is measured but its log cannot be checked
//   --screenshot F the display at the end of the measured stretch of a shown run at the
//                  last rate, as a PNG (ImageMagick's import)
#include "AppProcess.h"

#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "log/MessageRenderer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

using bench::Process;

struct Options {
    int runs = 3;
    double seconds = 10;
    std::vector<int> rates{50, 600};
    std::string tester;
    std::string screenshot; // the screen at the end of a shown run at the last rate
};

constexpr double kWarmUpSeconds = 2;

// Message i of the feed: a Long, a Double, a Text and a configuration answer in turn,
// each carrying i, so that every line of the log is unique.
std::vector<std::uint8_t> message(std::uint32_t i)
{
    std::vector<std::uint8_t> m;
    auto le32 = [&](std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            m.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    switch (i % 4) {
    case 0: m = {0x0D, 0xFE, 0x30, 0x0B, 0x00, 0x02}; le32(i); break;
    case 1: {
        m = {0x0B, 0xFE, 0x21, 0x0B, 0x00, 0x01};
        const float v = static_cast<float>(i) / 8.0f;
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        le32(bits);
        break;
    }
    case 2: {
        m = {0x10, 0xFE, 0x40, 0x00, 0x00};
        char text[16];
        std::snprintf(text, sizeof text, "n%07u", i);
        for (const char* c = text; *c; ++c)
            m.push_back(static_cast<std::uint8_t>(*c));
        break;
    }
    default: m = {0x07, 0x60, 0x42, 0x00, 0x00, 0x04, 0x00, 0x10, 0x04}; le32(i); break;
    }
    m[3] = static_cast<std::uint8_t>(m.size() + 1);
    m.push_back(lumo::bus::MessageCheckSum(m));
    return m;
}

std::string hex(const std::vector<std::uint8_t>& b)
{
    std::string s;
    char two[4];
    for (auto v : b) {
        std::snprintf(two, sizeof two, s.empty() ? "%02X" : " %02X", v);
        s += two;
    }
    return s;
}

// A log line as text to compare: markers and trailing spaces left out.
std::string normal(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\x01'), s.end());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// A capture of count messages, one every 1/rate s.
void writeCapture(const std::string& path, int rate, std::uint32_t count)
{
    std::ofstream f(path);
    const double start = 1'700'000'000.0;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.6f", start);
    f << "lumo-capture 1 start=" << stamp << "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::snprintf(stamp, sizeof stamp, "%.6f", start + 0.5 + static_cast<double>(i) / rate);
        f << stamp << " msg " << hex(message(i)) << "\n";
    }
}

struct RunResult {
    bool ok = false;
    double cpuPercent = 0;    // of one core, the tester
    double simCpuPercent = 0; // the feeding peer
    std::uint32_t sent = 0;   // messages in the capture
    long found = -1;          // their lines found in the log in order; -1: not checked
    std::string problem;
};

std::string xdotool(const std::string& args) { return bench::commandOutput("timeout 15 xdotool " + args + " 2>/dev/null"); }

// rate 0: a quiet bus. unmapped: the window is unmapped once receiving.
RunResult receiveRun(const Options& o, int rate, bool unmapped)
{
    RunResult r;
    char folder[] = "/tmp/lumo-bench-receive-XXXXXX";
    if (!::mkdtemp(folder)) {
        r.problem = "no temporary folder";
        return r;
    }
    const std::string dir = folder;
    const std::string build = bench::buildDir().string();
    r.sent = rate > 0 ? static_cast<std::uint32_t>(rate * (kWarmUpSeconds + o.seconds + 1)) : 0;
    std::vector<std::string> simArgs{build + "/lumo-sim"};
    if (rate > 0) {
        writeCapture(dir + "/feed.lumocap", rate, r.sent);
        simArgs.insert(simArgs.end(), {"--replay", dir + "/feed.lumocap", "--no-time-reports"});
    } else {
        simArgs.push_back("--no-devices");
    }
    Process sim, tester;
    std::string pty, rest;
    const bool simStarted = sim.start(simArgs, {}, dir, true);
    if (!simStarted || !sim.readLine(pty, 10000)) {
        r.problem = "lumo-sim did not start";
        std::filesystem::remove_all(dir);
        return r;
    }
    tester.start({o.tester, "--no-settings", "--port", pty}, {"LUMO_PROBE=1"}, dir, false, dir + "/tester.err");
    std::string window = xdotool("search --sync --onlyvisible --pid " + std::to_string(tester.pid()) +
                                 " --name 'Tester Lumo'");
    window = window.substr(0, window.find('\n'));
    if (window.empty()) {
        r.problem = "the window was not found";
        std::filesystem::remove_all(dir);
        return r;
    }
    xdotool("windowfocus --sync " + window);
    bench::sleepMs(300);
    xdotool("key --clearmodifiers F5");
    if (unmapped)
        xdotool("windowunmap --sync " + window);
    bench::sleepMs(static_cast<long>(kWarmUpSeconds * 1000));

    const double c0 = bench::cpuSeconds(tester.pid()), s0 = bench::cpuSeconds(sim.pid());
    const long long t0 = bench::monotonicUs();
    bench::sleepMs(static_cast<long>(o.seconds * 1000));
    const double c1 = bench::cpuSeconds(tester.pid()), s1 = bench::cpuSeconds(sim.pid());
    const double wall = static_cast<double>(bench::monotonicUs() - t0) / 1e6;
    r.cpuPercent = 100 * (c1 - c0) / wall;
    if (!o.screenshot.empty() && !unmapped && rate == o.rates.back()) {
        bench::commandOutput("import -window root '" + o.screenshot + "' 2>&1");
        std::printf("  screenshot: %s\n", o.screenshot.c_str());
    }
    r.simCpuPercent = 100 * (s1 - s0) / wall;
    r.ok = true;

    if (rate > 0) {
        if (!sim.waitFor("lumo-sim: replay finished", rest, 15000, true)) {
            r.problem = "the replay did not finish (was receiving started?)";
            r.ok = false;
        }
        bench::sleepMs(500); // the last receive ticks
        tester.writeLine("log " + dir + "/log.txt");
        std::string lines;
        if (tester.waitFor("log ", lines, 10000)) {
            std::unordered_map<std::string, std::uint32_t> index;
            const lumo::base::NameTables tables;
            for (std::uint32_t i = 0; i < r.sent; ++i) {
                const auto m = message(i);
                index.emplace(normal(lumo::log::renderMessageLine(m.data(), m.size(), tables)), i);
            }
            std::ifstream f(dir + "/log.txt");
            std::string line;
            long found = 0;
            long long last = -1;
            while (std::getline(f, line)) {
                const auto it = index.find(normal(line));
                if (it != index.end() && static_cast<long long>(it->second) > last) {
                    last = it->second;
                    ++found;
                }
            }
            r.found = found;
        }
    }
    tester.stop();
    sim.stop();
    std::filesystem::remove_all(dir);
    return r;
}

Options parse(int argc, char** argv)
{
    Options o;
    o.tester = (bench::buildDir() / "lumo-tester").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--runs")
            o.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            o.seconds = std::max(1.0, std::atof(v.c_str()));
        else if (a == "--tester")
            o.tester = v;
        else if (a == "--screenshot")
            o.screenshot = v;
        else if (a == "--rates") {
            o.rates.clear();
            std::istringstream s(v);
            for (std::string r; std::getline(s, r, ',');)
                o.rates.push_back(std::max(1, std::atoi(r.c_str())));
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    bench::reexecUnderXvfb(argc, argv);
    const Options o = parse(argc, argv);
    std::printf("lumo-tester receiving over lumo-sim's pseudo-terminal (%s), %g s measured after %g s, %d runs\n",
                o.tester.c_str(), o.seconds, kWarmUpSeconds, o.runs);

    struct Case {
        std::string name;
        int rate;
        bool unmapped;
        double target; // % of a core; 0: a baseline
        std::vector<double> cpu, simCpu;
        std::vector<std::string> notes;
    };
    std::vector<Case> cases;
    for (int rate : o.rates) {
        cases.push_back({std::to_string(rate) + "/s, shown", rate, false, rate <= 50 ? 2.0 : 5.0, {}, {}, {}});
        cases.push_back({std::to_string(rate) + "/s, unmapped (baseline)", rate, true, 0, {}, {}, {}});
    }
    cases.push_back({"quiet bus, shown (baseline)", 0, false, 0, {}, {}, {}});

    bool allFound = true;
    for (int run = 0; run < o.runs; ++run)
        for (Case& c : cases) {
            const RunResult r = receiveRun(o, c.rate, c.unmapped);
            char note[160];
            if (!r.ok) {
                std::snprintf(note, sizeof note, "run %d failed: %s", run + 1, r.problem.c_str());
                allFound = false;
            } else {
                c.cpu.push_back(r.cpuPercent);
                c.simCpu.push_back(r.simCpuPercent);
                if (c.rate == 0)
                    std::snprintf(note, sizeof note, "run %d: %.2f %%", run + 1, r.cpuPercent);
                else if (r.found < 0)
                    std::snprintf(note, sizeof note, "run %d: %.2f %%, log not checked (no LUMO_PROBE)", run + 1,
                                  r.cpuPercent);
                else {
                    std::snprintf(note, sizeof note, "run %d: %.2f %%, %ld of %u messages in the log", run + 1,
                                  r.cpuPercent, r.found, r.sent);
                    allFound = allFound && r.found == static_cast<long>(r.sent);
                }
            }
            std::printf("  %-32s %s\n", c.name.c_str(), note);
            std::fflush(stdout);
            c.notes.emplace_back(note);
        }

    std::printf("\n%-34s %28s %14s %s\n", "case", "CPU % of a core min/med/max", "lumo-sim med", "target");
    bool met = true;
    for (const Case& c : cases) {
        const bench::Spread s = bench::spread(c.cpu);
        const bench::Spread sim = bench::spread(c.simCpu);
        char target[32] = "baseline";
        if (c.target > 0) {
            std::snprintf(target, sizeof target, "<= %.0f %% %s", c.target, s.max <= c.target ? "met" : "NOT MET");
            met = met && !c.cpu.empty() && s.max <= c.target;
        }
        std::printf("%-34s %8.2f %8.2f %8.2f %13.2f  %s\n", c.name.c_str(), s.min, s.median, s.max, sim.median,
                    target);
    }
    std::printf("every message's line in the log, in order: %s\n", allFound ? "yes" : "NO");
    return met && allFound ? 0 : 1;
}
