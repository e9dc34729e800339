// The whole road through real kernel I/O: lumo-sim serves a simulated configurator on a
// pseudo-terminal, the tty backend opens it as a serial port, and discovery, the receive
// loop and lumo-cli monitor run against it as against hardware.
#include "ConnectFixture.h"

#include "link/TtyDriver.h"

#include <cstdio>
#include <filesystem>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumo::test {
namespace {

const std::string kSim = std::string(LUMO_BINARY_DIR) + "/lumo-sim";
const std::string kCli = std::string(LUMO_BINARY_DIR) + "/lumo-cli";

// lumo-sim as a child process with its standard bus devices; its first output line is
// the terminal's path.
class LumoSimProcess {
public:
    bool start(std::string& path)
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(kSim.c_str()), nullptr};
        const int r = ::posix_spawn(&m_pid, kSim.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (r != 0) {
            ::close(out[0]);
            return false;
        }
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (::poll(&p, 1, 10'000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            path.push_back(c);
        ::close(out[0]);
        return !path.empty();
    }
    ~LumoSimProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

TEST(ReceiveOverPty, ScanReceiveAndMonitorThroughTheTtyBackend)
{
    if (!std::filesystem::exists(kSim))
        GTEST_SKIP() << "lumo-sim is not built";
    LumoSimProcess process;
    std::string path;
    ASSERT_TRUE(process.start(path));

    app::SystemClock clock;
    link::TtyDriver driver("", link::PortsFromOptions({path}));
    ScriptedPrompter prompter;
    link::ConfiguratorLink configurator(driver, prompter, clock);
    link::MemoryDiscoveryView view;
    link::HardwareSettings settings(configurator);
    link::Discovery discovery(configurator, view, settings);
    link::FlagTimer timer;
    RecordingLog log;
    link::ReceiveLoop loop(configurator, timer, log, discovery);

    loop.PrijimatButtonClick();
    EXPECT_EQ(view.devices, std::vector<std::string>{"Lumo configurator v2"});
    EXPECT_EQ(view.firmwareLabel, "Firmware: 13.4.2021");
    ASSERT_TRUE(timer.enabled());

    // The bus devices speak within their first seconds; ticks every 50 ms as Timer1
    // would, until three messages are in or the simulator has had ample time.
    int messages = 0;
    bool timed = false;
    for (int tick = 0; tick < 200 && messages < 3 && timer.enabled(); ++tick) {
        clock.sleepMs(50);
        loop.Timer1Timer();
        messages = 0;
        for (const auto& line : log.lines) {
            messages += line.rfind("MSG ", 0) == 0;
            timed = timed || (line.rfind("MSG ", 0) == 0 && line.find(" hw=-1") == std::string::npos);
        }
    }
    EXPECT_GE(messages, 3);
    EXPECT_TRUE(timed) << "no message came with its hardware time report";
    for (const auto& line : log.lines)
        EXPECT_EQ(line.rfind("MSG ", 0), 0u) << line;
    EXPECT_TRUE(prompter.records.empty());
    loop.ZastavitButtonClick();
    link::CloseLink(configurator);

    // The headless monitor on the same port, once we let go of it.
    if (!std::filesystem::exists(kCli))
        return;
    FILE* p = ::popen((kCli + " --port " + path + " monitor --count 2 --seconds 20 --no-color 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        lines.emplace_back(buffer);
    EXPECT_EQ(::pclose(p), 0);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines)
        EXPECT_TRUE(line.rfind("Double ", 0) == 0 || line.rfind("Byte ", 0) == 0) << line;
}

} // namespace
} // namespace lumo::test
