// The whole road through real kernel I/O: lumo-sim serves a simulated configurator on a
// pseudo-terminal, the tty backend opens it as a serial port, and discovery, the receive
// loop and lumo-cli monitor run against it as against hardware.
#include "ConnectFixture.h"

#include "link/TtyDriver.h"
#include "support/LumoSimProcess.h"

#include <cstdio>
#include <filesystem>

namespace lumo::test {
namespace {


TEST(ReceiveOverPty, ScanReceiveAndMonitorThroughTheTtyBackend)
{
    if (!std::filesystem::exists(test::kLumoSimPath))
        GTEST_SKIP() << "lumo-sim is not built";
    LumoSimProcess process;
    std::string path;
    ASSERT_TRUE(process.start(path));

    base::SystemClock clock;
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
    if (!std::filesystem::exists(test::kLumoCliPath))
        return;
    FILE* p = ::popen((test::kLumoCliPath + " --port " + path + " monitor --count 2 --seconds 20 --no-color 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        lines.emplace_back(buffer);
    EXPECT_EQ(::pclose(p), 0);
    ASSERT_EQ(lines.size(), 2u);
    // Rendered bus messages: a kind name, the header, the check field.
    for (const auto& line : lines) {
        EXPECT_NE(line.find(" Komu="), std::string::npos) << line;
        EXPECT_NE(line.find(" CRC="), std::string::npos) << line;
        EXPECT_EQ(line.find("???"), std::string::npos) << line;
    }
}

} // namespace
} // namespace lumo::test
