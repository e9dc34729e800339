// lumo-sim: the simulated configurator behind a pseudo-terminal. Prints the terminal's
// path on the first line of its output and serves until interrupted.
#include "base/Clock.h"
#include "base/FileError.h"
#include "base/Version.h"
#include "sim/CaptureReplay.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedConfigurator.h"

#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Set by the SIGINT and SIGTERM handlers and polled by the main loop, which ends after its current
// round; the replug lambda also sets it when the terminal cannot be remade.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
// Set by SIGUSR1; the main loop clears it and toggles the cable, unplugging when plugged and
// plugging back when unplugged.
volatile std::sig_atomic_t g_unplugAsked = 0;
void onUnplugSignal(int) { g_unplugAsked = 1; }

// Printed to stdout for --help, and to stderr after an unknown option or a missing value.
const char* kUsage =
    "Usage: lumo-sim [options]\n"
    "\n"
    "The simulated configurator behind a pseudo-terminal: prints the terminal's path on\n"
    "the first line and serves until interrupted (Ctrl+C).\n"
    "\n"
    "  --model v2|v1|rfid        what the device describes itself as (default v2)\n"
    "  --firmware-date D.M.YYYY  firmware date it reports (default 13.4.2021)\n"
    "  --settings N              analogue input settings byte (default 0x39)\n"
    "  --line-voltage V          bus line voltage it measures (default 12)\n"
    "  --no-devices              no virtual bus devices (a quiet bus)\n"
    "  --no-time-reports         no hardware time delta before bus messages\n"
    "  --line-rate               bytes take their 57 600 Bd line time\n"
    "  --replay FILE             play a capture's bus messages (.lumocap) with their original\n"
    "                            spacing once the host starts receiving, instead of the devices\n"
    "  --speed X                 play the capture X times faster (0.01 to 1000, default 1)\n"
    "  --max-gap S               no pause longer than S seconds (0.01 to 3600, default 2):\n"
    "                            longer ones are shortened, with a notice; the time between\n"
    "                            recordings joined in one capture is not played at all\n"
    "  --firmware-out FILE       after each completed firmware update, write the program\n"
    "                            memory (32 or 64 KiB) to FILE\n"
    "  --no-bootloader           no bootloader: firmware updates are refused\n"
    "  --link PATH               keep a symbolic link PATH to the current pseudo-terminal, as the\n"
    "                            udev rule keeps a stable name; removed while unplugged\n"
    "  --unplug-after S          pull the cable S seconds after the start (0.1 to 86400)\n"
    "  --replug-after S          plug it back S seconds after each unplug (0.1 to 86400, default 2)\n"
    "                            into a new pseudo-terminal. SIGUSR1 unplugs at once (and plugs\n"
    "                            back after --replug-after), or plugs back at once when unplugged\n"
    "  -h, --help                this text\n"
    "  --version                 the program's version\n";

// The bootloader listens this long after a ping: longer than in-process, since the
// program's ping and wake-up word reach this process through two schedulers.
constexpr std::int64_t kPtyBootWindowMs = 20;
// After a firmware update the configurator's application takes this long to start, as a
// real one does: a host that identifies it at once, before it listens, is not answered.
constexpr std::int64_t kRestartMs = 150;

// Replaces FILE whole, so that a reader never sees half of it.
bool writeMemory(const std::string& path, const lumo::sim::Bytes& memory)
{
    // The temporary file sits next to FILE, so the rename stays within one directory.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
        // A failed open or write returns before the rename, so FILE keeps its old content.
        if (!out)
            return false;
    }
    std::error_code ec;
    // Errors come back through ec instead of an exception.
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// A pause as a person reads it: "1.5 s", "3 min 20 s", "2 h 5 min", "20 d 3 h".
std::string durationText(std::int64_t us)
{
    // Whole seconds pick the unit, and the two parts of larger units are truncated: 7 559 000 000
    // µs is 7559 s, printed as "2 h 5 min". Below a minute, %.3g keeps three significant digits,
    // so 1 500 000 µs prints as "1.5 s".
    const std::int64_t s = us / 1'000'000;
    char text[64];
    if (s >= 86400)
        std::snprintf(text, sizeof text, "%lld d %lld h", static_cast<long long>(s / 86400),
                      static_cast<long long>(s % 86400 / 3600));
    else if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(s / 3600),
                      static_cast<long long>(s % 3600 / 60));
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%lld min %lld s", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(us) / 1e6);
    return text;
}

// So many shortened pauses are told one by one; the rest only in the final count.
constexpr std::uint64_t kGapNotices = 10;

// Says once what became of the capture: played, left out, unreadable lines.
void reportReplay(const lumo::sim::CaptureReplay& replay)
{
    // The played count is printed every time; the other parts only when they are nonzero.
    std::cerr << "lumo-sim: replay finished: " << replay.played() << " messages played";
    if (replay.leftOut() > 0)
        std::cerr << ", " << replay.leftOut() << " cut short when recorded left out";
    std::cerr << "\n";
    if (replay.gapsShortened() > 0)
        std::cerr << "lumo-sim: zkrácených pauz: " << replay.gapsShortened() << " (--max-gap "
                  << durationText(replay.maxGapUs()) << ")\n";
    for (const auto& p : replay.reader().problems())
        std::cerr << "lumo-sim: " << p.text << "\n";
    // problemCount can exceed the stored list of problem texts; the difference is printed as a
    // single line.
    if (replay.reader().problemCount() > replay.reader().problems().size())
        std::cerr << "lumo-sim: ... " << replay.reader().problemCount() - replay.reader().problems().size()
                  << " more lines skipped\n";
    if (replay.reader().cutShort())
        std::cerr << "lumo-sim: the capture's last line is cut short; left out\n";
}

// Points PATH at target, replacing what was there in one step.
bool placeLink(const std::string& path, const std::string& target)
{
    // The new link is made under a temporary name and renamed over PATH, so PATH is never missing
    // while it is replaced. A leftover temporary is removed first, since create_symlink fails on
    // an existing name.
    const std::string temporary = path + ".new";
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    std::filesystem::create_symlink(target, temporary, ec);
    // Only create_symlink's error is checked here: its call resets ec, so a remove that found no
    // temporary does not count.
    if (ec)
        return false;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// Seconds of --unplug-after / --replug-after; a negative value when the text is not one.
double parseSeconds(const std::string& text)
{
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    // Rejects empty text, trailing characters, NaN or infinity, and values outside 0.1 to 86 400
    // s; for example "2s" fails on its trailing "s".
    if (end == text.c_str() || *end != '\0' || !std::isfinite(s) || s < 0.1 || s > 86400)
        return -1;
    return s;
}

bool parseDate(const std::string& text, int& d, int& m, int& y)
{
    // sscanf must fill all three fields; years 2000 to 2255 keep y - 2000 within the byte that
    // setFirmwareDate takes.
    return std::sscanf(text.c_str(), "%d.%d.%d", &d, &m, &y) == 3 && d >= 1 && d <= 31 && m >= 1 && m <= 12 &&
           y >= 2000 && y <= 2255;
}

} // namespace

int main(int argc, char** argv)
{
    lumo::base::SystemClock clock;
    lumo::sim::SimulatedConfigurator device(clock);
    // Defaults for the pseudo-terminal: no recording, time reports on, and the boot window and
    // restart delay set by the constants above.
    device.setRecording(false);
    device.setTimeReports(true);
    device.setBootWindowMs(kPtyBootWindowMs);
    device.setRestartMs(kRestartMs);
    bool devices = true;
    std::string replayPath;
    double speed = 1.0;
    double maxGap = lumo::sim::CaptureReplay::kDefaultMaxGapSeconds;
    std::string firmwareOut;
    std::string linkPath;
    double unplugAfter = -1; // seconds from the start; below 0: never by itself
    // Seconds, applied after every unplug, whether it came from the timer or from SIGUSR1.
    double replugAfter = 2;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value; a missing value exits at once with
        // status 2 and the usage text.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "lumo-sim: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "lumo-sim " << lumo::base::FileVersionText() << "\n";
            return 0;
        } else if (a == "--model") {
            const std::string m = value();
            if (m == "v2")
                device.setModel(lumo::sim::SimModel::ConfiguratorV2);
            else if (m == "v1")
                device.setModel(lumo::sim::SimModel::ConfiguratorV1);
            else if (m == "rfid")
                device.setModel(lumo::sim::SimModel::RfidReader);
            else {
                // An unknown model ends with status 2, without the usage text.
                std::cerr << "lumo-sim: unknown model " << m << "\n";
                return 2;
            }
        } else if (a == "--firmware-date") {
            int d = 0, m = 0, y = 0;
            if (!parseDate(value(), d, m, y)) {
                std::cerr << "lumo-sim: the date is D.M.YYYY\n";
                return 2;
            }
            // The year goes in as an offset from 2000: 13.4.2021 becomes 21, 4, 13.
            device.setFirmwareDate(static_cast<std::uint8_t>(y - 2000), static_cast<std::uint8_t>(m),
                                   static_cast<std::uint8_t>(d));
        } else if (a == "--settings") {
            // Base 0 accepts decimal, 0x hexadecimal or leading-0 octal; text that is not a number
            // gives 0 with no error.
            device.setSettingsByte(static_cast<std::uint8_t>(std::strtoul(value().c_str(), nullptr, 0)));
        } else if (a == "--line-voltage") {
            // Unparsable text gives 0 volts with no error.
            device.setLineVoltage(std::strtod(value().c_str(), nullptr));
        } else if (a == "--no-devices") {
            devices = false;
        } else if (a == "--no-time-reports") {
            device.setTimeReports(false);
        } else if (a == "--line-rate") {
            // --line-rate takes no value; it always sets 57 600 Bd.
            device.setLineRate(57600);
        } else if (a == "--replay") {
            replayPath = value();
        } else if (a == "--speed") {
            const std::string text = value();
            char* end = nullptr;
            speed = std::strtod(text.c_str(), &end);
            // The same checks as parseSeconds, with the range 0.01 to 1000.
            if (end == text.c_str() || *end != '\0' || !std::isfinite(speed) || speed < 0.01 || speed > 1000) {
                std::cerr << "lumo-sim: --speed takes a number from 0.01 to 1000\n";
                return 2;
            }
        } else if (a == "--max-gap") {
            const std::string text = value();
            char* end = nullptr;
            maxGap = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !std::isfinite(maxGap) || maxGap < 0.01 || maxGap > 3600) {
                std::cerr << "lumo-sim: --max-gap takes a number of seconds from 0.01 to 3600\n";
                return 2;
            }
        } else if (a == "--firmware-out") {
            firmwareOut = value();
        } else if (a == "--no-bootloader") {
            device.setBootloaderPresent(false);
        } else if (a == "--link") {
            linkPath = value();
        } else if (a == "--unplug-after" || a == "--replug-after") {
            // Both options share this parsing; the ternary picks which variable receives the
            // value.
            const double seconds = parseSeconds(value());
            if (seconds < 0) {
                std::cerr << "lumo-sim: " << a << " takes a number of seconds from 0.1 to 86400\n";
                return 2;
            }
            (a == "--unplug-after" ? unplugAfter : replugAfter) = seconds;
        } else {
            std::cerr << "lumo-sim: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Handled after all options, so --replay turns off the virtual devices and the time reports
    // whatever order the options came in.
    if (!replayPath.empty()) {
        // The capture is the whole bus, with the time reports it recorded.
        devices = false;
        device.setTimeReports(false);
        try {
            // A FileError thrown while constructing the replay ends the program with status 1.
            auto replay = std::make_unique<lumo::sim::CaptureReplay>(replayPath, speed, maxGap);
            // The limit text is computed once and copied into the callback.
            const std::string limit = durationText(replay->maxGapUs());
            replay->setOnGapShortened([limit](const lumo::sim::CaptureReplay::Item& item) {
                // Being static, the count is shared by every call of this lambda. Only the first
                // kGapNotices shortenings are printed, and notice number kGapNotices gets an extra
                // remark appended.
                static std::uint64_t told = 0;
                if (++told > kGapNotices)
                    return;
                std::cerr << "lumo-sim: pauza " << durationText(item.shortenedFromUs) << " před zprávou " << item.number
                          << " zkrácena na " << limit << (told == kGapNotices ? " (další jen sečtu na konci)" : "")
                          << "\n";
            });
            device.setReplay(std::move(replay));
        } catch (const lumo::base::FileError& e) {
            std::cerr << "lumo-sim: " << e.what() << "\n";
            return 1;
        }
        // A replay that is already finished before serving starts has nothing to play; the report
        // is still printed, then the program ends with status 1.
        if (device.replay()->finished()) {
            std::cerr << "lumo-sim: " << replayPath << " holds no bus messages to play\n";
            reportReplay(*device.replay());
            return 1;
        }
    }
    // Virtual bus devices are added only when neither --no-devices nor --replay was given.
    if (devices)
        device.addStandardDevices();
    if (!firmwareOut.empty()) {
        // The path is copied into the handler, and each completed update overwrites the same file.
        device.bootloader().setOnUpdateCompleted([firmwareOut](const lumo::sim::Bytes& memory) {
            if (writeMemory(firmwareOut, memory))
                std::cerr << "lumo-sim: firmware written to " << firmwareOut << "\n";
            else
                std::cerr << "lumo-sim: cannot write " << firmwareOut << "\n";
        });
    }

    lumo::sim::PtyServer server(device);
    std::string error;
    // A failure here ends with status 1 before any path is printed, so a reader of stdout gets no
    // line.
    if (!server.open(error)) {
        std::cerr << "lumo-sim: " << error << "\n";
        return 1;
    }
    // The link first: whoever reads the path may use the link at once.
    if (!linkPath.empty() && !placeLink(linkPath, server.slavePath())) {
        std::cerr << "lumo-sim: cannot make the link " << linkPath << "\n";
        return 1;
    }
    // std::endl flushes, so a process reading stdout through a pipe gets the path at once.
    std::cout << server.slavePath() << std::endl;
    // Suggests the link when there is one, since the link is kept pointing at the current terminal
    // across replugs.
    const std::string& portName = linkPath.empty() ? server.slavePath() : linkPath;
    std::cerr << "lumo-sim: " << device.description() << " on " << server.slavePath() << "; try: lumo-cli --port "
              << portName << " ping\n";

    if (device.replay())
        std::cerr << "lumo-sim: replaying " << replayPath << " (" << speed
                  << "x) once the host starts receiving\n";

    // The handlers are installed only after the path is printed; a signal arriving earlier still
    // gets the default action.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onUnplugSignal);
    // The cable: when it is pulled next (by --unplug-after) and plugged back (ms of the
    // clock's tick; -1: not due).
    std::int64_t unplugAtMs = unplugAfter < 0 ? -1 : clock.tickMs() + static_cast<std::int64_t>(unplugAfter * 1000);
    // No replug is due until an unplug schedules one.
    std::int64_t replugAtMs = -1;
    // Drops the device and the terminal and removes the link so that no path to a vanished
    // terminal remains, ignoring a removal error. Then it schedules the replug replugAfter seconds
    // on.
    const auto unplug = [&] {
        server.unplug();
        if (!linkPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(linkPath, ec);
        }
        replugAtMs = clock.tickMs() + static_cast<std::int64_t>(replugAfter * 1000);
        std::cerr << "lumo-sim: unplugged\n";
    };
    int status = 0;
    // A failed replug stops the loop and makes main return 1. A link that cannot be made is only
    // reported, since the terminal itself works.
    const auto replug = [&] {
        replugAtMs = -1;
        std::string failure;
        if (!server.replug(failure)) {
            std::cerr << "lumo-sim: " << failure << "\n";
            status = 1;
            g_stop = 1;
            return;
        }
        if (!linkPath.empty() && !placeLink(linkPath, server.slavePath()))
            std::cerr << "lumo-sim: cannot make the link " << linkPath << "\n";
        std::cerr << "lumo-sim: plugged back in on " << server.slavePath() << "\n";
    };
    bool replayReported = false;
    // Each round waits about 1 ms, in pump while plugged and in a sleep while unplugged, then
    // handles the cable and the replay report.
    while (!g_stop) {
        if (server.plugged())
            server.pump(1);
        else
            clock.sleepMs(1);
        // Read after the wait, so the timers compare against the time at the end of this round's
        // pump or sleep.
        const std::int64_t now = clock.tickMs();
        // SIGUSR1 takes precedence over both timers in this round; the timers are checked again on
        // the next round.
        if (g_unplugAsked) {
            g_unplugAsked = 0;
            if (server.plugged())
                unplug();
            else
                replug();
        } else if (unplugAtMs >= 0 && now >= unplugAtMs && server.plugged()) {
            // The timed unplug fires once; after it, only SIGUSR1 unplugs again.
            unplugAtMs = -1;
            unplug();
        } else if (replugAtMs >= 0 && now >= replugAtMs) {
            replug();
        }
        // The report is printed once, on the first round that finds the replay finished.
        if (device.replay() && !replayReported && device.replay()->finished()) {
            reportReplay(*device.replay());
            replayReported = true;
        }
    }
    // The link is removed on a normal stop; the server's destructor closes the pseudo-terminal.
    if (!linkPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(linkPath, ec);
    }
    // 1 only when a replug failed; 0 after SIGINT or SIGTERM.
    return status;
}
