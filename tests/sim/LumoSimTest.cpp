#include "app/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumo::sim {
namespace {

const std::string kSim = std::string(LUMO_BINARY_DIR) + "/lumo-sim";
const std::string kCli = std::string(LUMO_BINARY_DIR) + "/lumo-cli";

// lumo-sim as a child process; its first output line is the terminal's path.
class LumoSim {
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
        char* argv[] = {const_cast<char*>(kSim.c_str()), const_cast<char*>("--no-devices"), nullptr};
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
    ~LumoSim()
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

TEST(LumoSim, AnswersPingOverItsPseudoTerminal)
{
    if (!std::filesystem::exists(kSim))
        GTEST_SKIP() << "lumo-sim is not built";
    LumoSim sim;
    std::string path;
    ASSERT_TRUE(sim.start(path));

    app::SystemClock clock;
    link::TtyDriver driver("", link::PortsFromOptions({path}));
    test::ScriptedPrompter prompter;
    link::ConfiguratorLink l(driver, prompter, clock);
    ASSERT_EQ(l.GetFTDeviceCount(), link::ftOk);
    ASSERT_EQ(l.GetFTDeviceLocation(0), link::ftOk);
    ASSERT_EQ(l.Open_USB_Device_By_Device_Location(l.deviceLocation()), link::ftOk);
    l.applyPortProfile(link::PortProfile::Configurator);
    // Real time on a shared machine: one miss of the 50 ms budget is no fault, three are.
    int result = -2;
    for (int i = 0; i < 3 && result != 0; ++i)
        result = link::Ping(l);
    EXPECT_EQ(result, 0);
    link::CloseLink(l);

    // And the command line companion, after we let go of the port.
    if (std::filesystem::exists(kCli)) {
        std::string line;
        int status = -1;
        for (int i = 0; i < 3 && status != 0; ++i) {
            FILE* p = ::popen((kCli + " --port " + path + " ping 2>/dev/null").c_str(), "r");
            ASSERT_NE(p, nullptr);
            char buf[64] = {};
            line = std::fgets(buf, sizeof buf, p) ? buf : "";
            status = ::pclose(p);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(line, "0\n");
    }
}

} // namespace
} // namespace lumo::sim
