/*
 * Checks lumo-cli's two ways to pcapng: `monitor --pcapng` writes pcapng live while `--capture`
 * writes the capture file, and `lumo-cli pcapng` converts a capture file afterwards. Both outputs
 * are parsed and compared, index by index, with the events read back from the capture file. Each
 * test gets a fresh temporary folder from the fixture. The last test checks that bad input is
 * refused and leaves no output file.
 */
#include "support/LumoSimProcess.h"
#include "support/PcapngRead.h"
#include "support/RunProgram.h"
#include "support/TextFiles.h"

#include "bus/CaptureFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

// Reads events until next() reports the end and drops Start events. The export test expects
// exactly one pcapng packet per event in this list, so keeping Start events would break that
// count.
std::vector<lumo::bus::CaptureEvent> eventsOf(const std::string& path)
{
    std::vector<lumo::bus::CaptureEvent> out;
    lumo::bus::CaptureReader reader(path);
    lumo::bus::CaptureEvent e;
    while (reader.next(e))
        if (e.kind != lumo::bus::CaptureEvent::Kind::Start)
            out.push_back(e);
    return out;
}

// On a parse failure this records a non-fatal failure with the path and the error, then returns
// empty content. The caller's size assertions then fail cleanly instead of reading an empty
// optional.
lumo::test::PcapngContent pcapngOf(const fs::path& p)
{
    std::string error;
    auto content = lumo::test::readPcapng(fileText(p), error);
    EXPECT_TRUE(content) << p << ": " << error;
    return content ? *content : lumo::test::PcapngContent{};
}

class PcapngCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart. remove_all first clears anything
        // left behind by an earlier run that had the same id.
        dir = fs::temp_directory_path() / ("lumo_cli_pcapng_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// `monitor --pcapng` records the simulated installation straight into pcapng, beside the
// capture file it records at the same time: the same messages in the same order, the
// interface named after the configurator. `lumo-cli pcapng` turns the capture file into
// pcapng with every message and every time to the microsecond.
TEST_F(PcapngCli, MonitorRecordsAndExportConvertsEveryMessageAndTime)
{
    const std::string capture = (dir / "site.lumocap").string();
    const auto live = dir / "live.pcapng";
    const auto monitor = runProgram({kLumoCliPath, "--simulate", "monitor", "--seconds", "3", "--no-color",
                                     "--capture", capture, "--pcapng", live.string()});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    const auto events = eventsOf(capture);
    std::vector<lumo::bus::CaptureEvent> messages;
    for (const auto& e : events)
        if (e.kind == lumo::bus::CaptureEvent::Kind::Message)
            messages.push_back(e);
    // Fewer than 10 messages in 3 seconds would make the comparisons below almost empty.
    ASSERT_GT(messages.size(), 10u) << "the simulated installation says a few things a second";

    const auto recorded = pcapngOf(live);
    // Interface 0 carries the bus messages and is named after the configurator. Only its packets
    // are matched to the capture's Message events, in order.
    ASSERT_EQ(recorded.interfaces.size(), 2u);
    EXPECT_EQ(lumo::test::pcapngOption(recorded.interfaces[0].options, 3), "Lumo configurator v2");
    std::vector<lumo::test::PcapngPacket> busPackets;
    for (const auto& p : recorded.packets)
        if (p.interface == 0)
            busPackets.push_back(p);
    ASSERT_EQ(busPackets.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(busPackets[i].data, messages[i].bytes) << i;
        // Stamped by two recorders one after the other.
        EXPECT_NEAR(static_cast<double>(busPackets[i].timestamp), static_cast<double>(messages[i].utcUs), 50'000.0);
    }

    const auto exported = dir / "site.pcapng";
    const auto convert = runProgram({kLumoCliPath, "pcapng", capture, exported.string()});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_NE(convert.err.find(std::to_string(messages.size()) + " messages"), std::string::npos) << convert.err;
    const auto c = pcapngOf(exported);
    // The export holds one packet per non-Start event, including status events, which go to
    // interface 1. Unlike the live recording's 50 ms tolerance, each timestamp must equal the
    // event's utcUs exactly.
    ASSERT_EQ(c.packets.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.packets[i].timestamp, static_cast<std::uint64_t>(events[i].utcUs));
        if (events[i].kind == lumo::bus::CaptureEvent::Kind::Message)
            EXPECT_EQ(c.packets[i].data, events[i].bytes);
        else
            EXPECT_EQ(c.packets[i].interface, 1u);
    }
}

TEST_F(PcapngCli, SaysWhatItCannotConvert)
{
    const auto notCapture = dir / "notes.txt";
    std::ofstream(notCapture) << "hello\n";
    const auto out = dir / "out.pcapng";
    const auto r = runProgram({kLumoCliPath, "pcapng", notCapture.string(), out.string()});
    // Input that is not a capture gives exit 1, and the output file is never created.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is not a capture"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));

    const auto missing = runProgram({kLumoCliPath, "pcapng", (dir / "none.lumocap").string(), out.string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.empty());

    const auto usage = runProgram({kLumoCliPath, "pcapng", notCapture.string()});
    // A missing output argument is a usage error (exit 2), which is kept apart from the exit 1 for
    // unreadable input.
    EXPECT_EQ(usage.exitCode, 2);
}

} // namespace
