// Start-up: the built lumo-tester (--no-settings, no device) and a bare Qt 6 window of
// the same size (bench_app_bare_window) started in turn, each --runs times after one
// start of each that is not counted (the disk cache). For each start: the time from
// fork to the window's first paint on the display (both programs print "shown <µs>" of
// the monotonic clock after it, with LUMO_PROBE set), the CPU time the process had used
// by then (all threads; it says that too), and the resident memory (VmRSS of
// /proc/<pid>/status) 2 s later, when it has settled. Reported as min / median / max.
// Targets: the tester's median time within 1.3 x the bare window's, its idle memory
// within 12 MB of the bare window's. On a loaded machine the wall time mostly measures
// the others' share of the cores; the CPU time and its ratio hold.
//
// Runs itself under xvfb-run (a display of its own) unless LUMO_IN_XVFB is set. Options:
//   --runs N       counted starts of each program (default 5)
//   --tester PATH  the program to measure (default: lumo-tester of this build)
#include "AppProcess.h"

namespace {

struct Start {
    double ms = -1;    // fork to the first paint
    double cpuMs = -1; // the process's CPU time at its first paint
    double mib = -1;   // resident, settled
};

Start startOnce(const std::vector<std::string>& argv)
{
    char folder[] = "/tmp/lumo-bench-startup-XXXXXX";
    Start s;
    if (!::mkdtemp(folder))
        return s;
    bench::Process p;
    std::string shown;
    if (p.start(argv, {"LUMO_PROBE=1"}, folder, false, std::string(folder) + "/err.txt") &&
        p.waitFor("shown ", shown, 30000)) {
        long long at = 0, cpu = -1;
        std::sscanf(shown.c_str(), "%lld %lld", &at, &cpu);
        s.ms = static_cast<double>(at - p.startUs()) / 1000;
        s.cpuMs = static_cast<double>(cpu) / 1000;
        bench::sleepMs(2000);
        s.mib = static_cast<double>(bench::residentKiB(p.pid())) / 1024;
    }
    p.stop();
    std::filesystem::remove_all(folder);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    bench::reexecUnderXvfb(argc, argv);
    int runs = 5;
    std::string tester = (bench::buildDir() / "lumo-tester").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--tester")
            tester = argv[i + 1];
    }
    const std::vector<std::string> bare{(bench::buildDir() / "bench" / "bench_app_bare_window").string()};
    const std::vector<std::string> program{tester, "--no-settings"};
    startOnce(bare);
    startOnce(program);
    std::vector<double> bareMs, bareCpu, bareMib, testerMs, testerCpu, testerMib;
    for (int run = 0; run < runs; ++run) {
        const Start b = startOnce(bare);
        const Start t = startOnce(program);
        std::printf("  run %d: bare window %.0f ms (CPU %.0f ms) %.1f MiB, lumo-tester %.0f ms (CPU %.0f ms) %.1f MiB\n",
                    run + 1, b.ms, b.cpuMs, b.mib, t.ms, t.cpuMs, t.mib);
        std::fflush(stdout);
        if (b.ms < 0 || t.ms < 0) {
            std::printf("a program did not show its window\n");
            return 1;
        }
        bareMs.push_back(b.ms);
        bareCpu.push_back(b.cpuMs);
        bareMib.push_back(b.mib);
        testerMs.push_back(t.ms);
        testerCpu.push_back(t.cpuMs);
        testerMib.push_back(t.mib);
    }
    const auto bm = bench::spread(bareMs), tm = bench::spread(testerMs);
    const auto bc = bench::spread(bareCpu), tc = bench::spread(testerCpu);
    const auto bk = bench::spread(bareMib), tk = bench::spread(testerMib);
    std::printf("\n%-26s %22s %24s %26s\n", "", "to the first paint, ms", "CPU by then, ms", "resident when idle, MiB");
    std::printf("%-26s %6.0f %6.0f %6.0f %10.0f %6.0f %6.0f %10.1f %6.1f %6.1f\n", "bare Qt window (baseline)",
                bm.min, bm.median, bm.max, bc.min, bc.median, bc.max, bk.min, bk.median, bk.max);
    std::printf("%-26s %6.0f %6.0f %6.0f %10.0f %6.0f %6.0f %10.1f %6.1f %6.1f\n", "lumo-tester --no-settings",
                tm.min, tm.median, tm.max, tc.min, tc.median, tc.max, tk.min, tk.median, tk.max);
    const double ratio = tm.median / bm.median, extra = tk.median - bk.median;
    std::printf("time: %.2f x the bare window (target <= 1.3 x): %s\n", ratio, ratio <= 1.3 ? "met" : "NOT MET");
    std::printf("CPU time to the first paint: %.2f x the bare window's\n", tc.median / bc.median);
    std::printf("memory: %+.1f MiB over the bare window (target <= 12 MB): %s\n", extra,
                extra * 1.048576 <= 12 ? "met" : "NOT MET");
    return ratio <= 1.3 && extra * 1.048576 <= 12 ? 0 : 1;
}
