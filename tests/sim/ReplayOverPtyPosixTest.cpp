#include "bus/CaptureFile.h"
#include "support/LumoSimProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace lumo::sim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// lumo-sim --replay in real time, read straight from its pseudo-terminal by a host that
// polls the moment a message is in: the messages come in their recorded order with their
// recorded spacing, within 10 ms, X times faster with --speed X.
TEST(ReplayOverPty, PlaysWithTheRecordedSpacing)
{
    if (!fs::exists(test::kLumoSimPath))
        GTEST_SKIP() << "lumo-sim is not built";
    const fs::path path = fs::temp_directory_path() / ("lumo_replay_pty_" + std::to_string(::getpid()) + ".lumocap");
    std::string capture;
    bus::appendCaptureHeader(capture, 1'000000);
    std::vector<double> busMs;
    std::mt19937 rng(7);
    double bus = 0;
    std::int64_t pc = 1'000000;
    for (int i = 0; i < 25; ++i) {
        const int gapMs = i == 0 ? 0 : static_cast<int>(rng() % 120);
        bus += gapMs;
        pc += 50'000; // the PC's stamps: its receive ticks, not the bus's spacing
        busMs.push_back(bus);
        const std::uint8_t m[] = {0x03, 0xFE, 0x30, 0x08, 0x00, 0x01, static_cast<std::uint8_t>(i), 0x3C};
        bus::appendCaptureMessage(capture, pc, m, sizeof m, gapMs);
    }
    std::ofstream(path) << capture;

    // One playing at `speed`, read as it comes: "" when every message came in its order
    // within 10 ms of its recorded time, else what was off.
    const auto play = [&](double speed) -> std::string {
        test::LumoSimProcess sim;
        std::string pty;
        if (!sim.start(pty, {"--replay", path.string(), "--speed", std::to_string(speed)}))
            return "lumo-sim did not start";
        const int fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return "cannot open " + pty;
        ::tcflush(fd, TCIFLUSH); // the host starts receiving
        const auto start = Clock::now() + std::chrono::milliseconds(50);

        std::vector<std::uint8_t> in;
        std::vector<double> atMs;
        std::vector<int> order;
        const auto end = start + std::chrono::milliseconds(static_cast<int>(bus / speed) + 500);
        while (Clock::now() < end && atMs.size() < busMs.size()) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 5);
            std::uint8_t buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                continue;
            in.insert(in.end(), buf, buf + n);
            const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // [26 lo hi] [5 + 8 message bytes]
            while (in.size() >= 12 && in[0] == 26 && in[3] == 5) {
                atMs.push_back(now);
                order.push_back(in[10]);
                in.erase(in.begin(), in.begin() + 12);
                const std::uint8_t poll[] = {8, 2};
                if (::write(fd, poll, 2) != 2)
                    break;
            }
            while (!in.empty() && in[0] == 6)
                in.erase(in.begin());
        }
        ::close(fd);
        if (atMs.size() != busMs.size())
            return std::to_string(atMs.size()) + " of " + std::to_string(busMs.size()) + " messages came";
        for (std::size_t i = 0; i < atMs.size(); ++i) {
            if (order[i] != static_cast<int>(i))
                return "message " + std::to_string(i) + " came as number " + std::to_string(order[i]);
            if (std::abs(atMs[i] - busMs[i] / speed) > 10.0)
                return "message " + std::to_string(i) + " came at " + std::to_string(atMs[i]) + " ms, due at " +
                       std::to_string(busMs[i] / speed) + " ms";
        }
        return {};
    };

    for (double speed : {1.0, 2.0}) {
        SCOPED_TRACE(speed);
        std::string off = play(speed);
        // Wall-clock time: a stall of this machine (a loaded virtual machine, the
        // sanitizers' own threads) can hold a message back once; wrong spacing or order
        // shows on every playing.
        if (!off.empty())
            off = play(speed);
        EXPECT_EQ(off, "");
    }
    fs::remove(path);
}

} // namespace
} // namespace lumo::sim
