#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lumo::test::kLumoCliPath;
using lumo::test::kLumoSimPath;
using lumo::test::runProgram;

const std::string kTables = (fs::path(LUMO_SOURCE_DIR) / "data").string();

std::vector<std::string> fileLines(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ReconnectCliOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kLumoSimPath))
            GTEST_SKIP() << "lumo-sim is not built";
        dir = fs::temp_directory_path() / ("lumo_cli_reconnect_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        link = (dir / "lumo-configurator-SIM0001").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string link; // the stable name, as the udev rule gives one
};

// The cable pulled 2.5 s after the start and plugged back 2 s later into a new
// pseudo-terminal behind the same link: `monitor --reconnect` says the loss and the
// return on stderr, receives before and after, and ends well; the capture has the gap
// (a `lost` line and the two `link` lines) and `decode --capture` shows it.
TEST_F(ReconnectCliOverPty, MonitorGoesOnThroughAnUnplugAndTheCaptureShowsTheGap)
{
    lumo::test::LumoSimProcess sim;
    std::string pty;
    ASSERT_TRUE(sim.start(pty, {"--link", link, "--unplug-after", "2.5", "--replug-after", "2"}));
    ASSERT_TRUE(fs::is_symlink(link));
    const std::string capture = (dir / "gap.lumocap").string();
    const auto r = runProgram({kLumoCliPath, "--port", link, "monitor", "--reconnect", "--seconds", "9",
                               "--no-color", "--capture", capture});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "Spojení s konfigurátorem přerušeno: zařízení odpojeno (" + link + ") v ")) << r.err;
    EXPECT_TRUE(contains(r.err, "Spojení obnoveno po ")) << r.err;
    EXPECT_FALSE(contains(r.out, "Spojení")) << "the connection is not the bus's traffic";

    // msg ... lost, link (lost), link (back) ... msg
    const auto lines = fileLines(capture);
    std::size_t lost = 0, back = 0, before = 0, after = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (contains(lines[i], " lost "))
            lost = i;
        else if (contains(lines[i], " link Spojení obnoveno po "))
            back = i;
        else if (contains(lines[i], " msg "))
            (lost == 0 ? before : after) += 1;
    }
    ASSERT_GT(lost, 0u) << r.err;
    EXPECT_TRUE(contains(lines[lost + 1], " link Spojení s konfigurátorem přerušeno: zařízení odpojeno")) << lines[lost + 1];
    EXPECT_GT(back, lost);
    EXPECT_GE(before, 3u);
    EXPECT_GE(after, 3u);

    const auto decoded = runProgram({kLumoCliPath, "decode", "--capture", capture, "--tables", kTables});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_TRUE(contains(decoded.out, "Spojení s konfigurátorem přerušeno: zařízení odpojeno (" + link + ")"));
    EXPECT_TRUE(contains(decoded.out, "Spojení obnoveno po "));
    EXPECT_TRUE(contains(decoded.err, "the link failed here")) << decoded.err;
}

// Without --reconnect the loss ends the monitor with status 1, naming it.
TEST_F(ReconnectCliOverPty, WithoutReconnectTheLossEndsTheMonitor)
{
    lumo::test::LumoSimProcess sim;
    std::string pty;
    ASSERT_TRUE(sim.start(pty, {"--link", link, "--unplug-after", "1.5"}));
    const auto r = runProgram({kLumoCliPath, "--port", link, "monitor", "--seconds", "6", "--no-color"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "FT_GetStatus - General IO error...")) << r.err;
    EXPECT_TRUE(contains(r.err, "Spojení s konfigurátorem přerušeno: zařízení odpojeno")) << r.err;
    EXPECT_LT(r.runMs, 5000);
}

} // namespace
