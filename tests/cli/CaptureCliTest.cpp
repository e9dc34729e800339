#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using lumo::test::linesOf;
using lumo::test::kLumoCliPath;
using lumo::test::kLumoSimPath;
using lumo::test::runProgram;

const std::string kTables = (fs::path(LUMO_SOURCE_DIR) / "data").string();

class CaptureCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("lumo_cli_capture_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// What `monitor --capture` recorded from the simulator, `decode --capture` prints line
// for line as the monitor printed it, time lines included; without --times the same
// lines without the time lines.
TEST_F(CaptureCli, DecodePrintsTheCaptureAsTheMonitorPrintedIt)
{
    const std::string capture = (dir / "site.lumocap").string();
    const auto monitor = runProgram({kLumoCliPath, "--simulate", "monitor", "--seconds", "3", "--times", "--accept",
                                     "--no-color", "--capture", capture});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    const auto shown = linesOf(monitor.out);
    ASSERT_GT(shown.size(), 20u) << "the simulated installation says a few things a second";
    EXPECT_EQ(fileText(capture).rfind("lumo-capture 1 start=", 0), 0u);

    const auto timed = runProgram({kLumoCliPath, "decode", "--capture", capture, "--times", "--accept", "--tables", kTables});
    EXPECT_EQ(timed.exitCode, 0) << timed.err;
    EXPECT_EQ(timed.err, "");
    EXPECT_EQ(linesOf(timed.out), shown);

    const auto plain = runProgram({kLumoCliPath, "decode", "--capture", capture, "--tables", kTables});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    std::vector<std::string> expected;
    for (const auto& line : shown)
        if (line.rfind("t=", 0) != 0 && line.rfind("Accept ", 0) != 0)
            expected.push_back(line);
    EXPECT_EQ(linesOf(plain.out), expected);
}

// --time-column puts each message's time at the start of its line; decoding the capture
// with the same column gives the same lines, the recorded times included.
TEST_F(CaptureCli, TimeColumnOfTheMonitorAndOfDecode)
{
    const std::string capture = (dir / "column.lumocap").string();
    const auto monitor = runProgram({kLumoCliPath, "--simulate", "monitor", "--seconds", "2", "--no-color",
                                     "--time-column", "relative", "--capture", capture});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    const auto shown = linesOf(monitor.out);
    ASSERT_GT(shown.size(), 5u);
    EXPECT_EQ(shown[0].rfind("[+0:00:00.000] ", 0), 0u) << shown[0];
    for (const auto& line : shown) {
        if (line.find(" Komu=") != std::string::npos) {
            EXPECT_EQ(line.rfind("[+0:00:0", 0), 0u) << line;
        }
    }
    const auto decoded =
        runProgram({kLumoCliPath, "decode", "--capture", capture, "--time-column", "relative", "--tables", kTables});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(linesOf(decoded.out), shown);
    EXPECT_NE(runProgram({kLumoCliPath, "--simulate", "monitor", "--time-column", "sometimes"}).exitCode, 0);
}

TEST_F(CaptureCli, DecodeSaysWhichLinesItSkipped)
{
    struct Case {
        const char* content;
        int exitCode;
        std::vector<std::string> out;
        std::vector<std::string> errParts;
    } cases[] = {
        {"lumo-capture 1 start=1.000000\n1.000000 msg 05 FE 01 06 00 0A\nnonsense\n1.500000 link Reset\n", 1,
         {"Question Komu=FE Odkud=01 Delka=06 UID=00 CRC=0A ", "Reset"},
         {"řádek 3: neplatný čas, přeskočen"}},
        // Cut by a power loss: everything before the cut, said, and no failure.
        {"lumo-capture 1 start=1.000000\n1.000000 link Reset\n1.2", 0, {"Reset"}, {"cut short"}},
        {"DevTypes.txt\n", 1, {}, {"řádek 1:", "is not a capture"}},
        {"lumo-capture 2 start=1.000000\n1.000000 msg 05 FE 01 06 00 0A\n", 1, {}, {"verze „2“"}},
    };
    const std::string path = (dir / "in.lumocap").string();
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        const auto r = runProgram({kLumoCliPath, "decode", "--capture", path, "--tables", kTables});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.content;
        EXPECT_EQ(linesOf(r.out), c.out) << c.content;
        for (const auto& part : c.errParts)
            EXPECT_NE(r.err.find(part), std::string::npos) << c.content << "\n" << r.err;
    }
    const auto missing = runProgram({kLumoCliPath, "decode", "--capture", (dir / "none").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nelze otevřít"), std::string::npos) << missing.err;
}

TEST_F(CaptureCli, MonitorRefusesACaptureFileItCannotMake)
{
    const auto r = runProgram({kLumoCliPath, "--simulate", "monitor", "--seconds", "1", "--capture",
                               (dir / "no" / "such" / "x.lumocap").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nelze vytvořit"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The configurator goes away in the middle of a recording: the monitor says so and the
// capture holds everything up to that moment and ends with the link failure and the
// log's line about it.
class CaptureCliOverPty : public CaptureCli {};

TEST_F(CaptureCliOverPty, RecordingEndsWithTheLinkFailureWhenTheConfiguratorGoes)
{
    if (!fs::exists(kLumoSimPath))
        GTEST_SKIP() << "lumo-sim is not built";
    std::optional<lumo::test::LumoSimProcess> sim;
    sim.emplace();
    std::string pty;
    ASSERT_TRUE(sim->start(pty));
    const std::string capture = (dir / "unplugged.lumocap").string();
    lumo::test::ProgramResult monitor;
    std::thread run([&] {
        monitor = runProgram({kLumoCliPath, "--port", pty, "monitor", "--seconds", "20", "--no-color", "--capture",
                              capture});
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    sim.reset(); // unplugged
    run.join();
    EXPECT_EQ(monitor.exitCode, 1) << monitor.err;
    const auto lines = linesOf(fileText(capture));
    ASSERT_GE(lines.size(), 4u) << fileText(capture);
    EXPECT_NE(lines.back().find(" link Spojení s konfigurátorem přerušeno: zařízení odpojeno"), std::string::npos)
        << lines.back();
    EXPECT_NE(lines[lines.size() - 2].find(" lost "), std::string::npos) << lines[lines.size() - 2];
    EXPECT_NE(lines[lines.size() - 3].find(" msg "), std::string::npos);
}

// What events a capture holds, without their PC times: the messages with their
// hardware times, and the status lines.
std::vector<std::string> eventsWithoutTimes(const std::string& capture)
{
    std::vector<std::string> out;
    for (const auto& line : linesOf(capture))
        if (line.rfind("lumo-capture", 0) != 0)
            out.push_back(line.substr(line.find(' ') + 1));
    return out;
}

// A fault seen on site, reproduced at the desk: a capture recorded from lumo-sim,
// replayed by lumo-sim --replay and recorded again holds the same messages in the same
// order with the same hardware times, and decodes to the same log.
TEST_F(CaptureCliOverPty, ReplayReproducesTheRecordedLog)
{
    if (!fs::exists(kLumoSimPath))
        GTEST_SKIP() << "lumo-sim is not built";
    const std::string site = (dir / "site.lumocap").string();
    const std::string desk = (dir / "desk.lumocap").string();
    {
        lumo::test::LumoSimProcess sim;
        std::string pty;
        ASSERT_TRUE(sim.start(pty));
        const auto r = runProgram({kLumoCliPath, "--port", pty, "monitor", "--seconds", "3", "--capture", site});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    {
        lumo::test::LumoSimProcess sim;
        std::string pty;
        ASSERT_TRUE(sim.start(pty, {"--replay", site}));
        const auto r = runProgram({kLumoCliPath, "--port", pty, "monitor", "--seconds", "4.5", "--capture", desk});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const auto recorded = eventsWithoutTimes(fileText(site));
    ASSERT_GT(recorded.size(), 10u);
    EXPECT_EQ(eventsWithoutTimes(fileText(desk)), recorded);

    const auto siteLog = runProgram({kLumoCliPath, "decode", "--capture", site, "--accept", "--tables", kTables});
    const auto deskLog = runProgram({kLumoCliPath, "decode", "--capture", desk, "--accept", "--tables", kTables});
    EXPECT_EQ(deskLog.out, siteLog.out);
    EXPECT_EQ(deskLog.exitCode, 0) << deskLog.err;
}

} // namespace
