#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"
#include "support/TextFiles.h"

#include "bus/BusMessage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

// Wireshark's view of our files, checked with Debian's tshark (a reader nobody here
// wrote): the dissector packaging/wireshark/lumo.lua over pcapng from `lumo-cli pcapng`,
// and lumo-extcap as tshark's live interface. Skipped, with one line, without tshark.
namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using lumo::test::linesOf;
using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

const fs::path kSource = LUMO_SOURCE_DIR;
const std::string kDissector = (kSource / "packaging" / "wireshark" / "lumo.lua").string();
const std::string kTables = (kSource / "data").string();

std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const auto at = line.find(sep, from);
        out.push_back(line.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// tshark on PATH, or "" when it is not installed.
std::string findTshark()
{
    const char* path = std::getenv("PATH");
    for (const auto& dir : split(path ? path : "", ':')) {
        const fs::path candidate = fs::path(dir) / "tshark";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

class Wireshark : public ::testing::Test {
protected:
    void SetUp() override
    {
        tshark = findTshark();
        if (tshark.empty())
            GTEST_SKIP() << "tshark is not installed: the Wireshark checks are skipped (scripts/deps.sh installs it)";
        dir = fs::temp_directory_path() / ("lumo_wireshark_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "extcap");
        // tshark may run as nobody (runTshark): it reads and writes here.
        for (const auto& p : {dir, dir / "home", dir / "extcap"})
            fs::permissions(p, fs::perms::all);
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // tshark with a home of its own, so that nothing the user installed (a copy of the
    // dissector among the personal plugins, preferences) takes part.
    lumo::test::ProgramResult runTshark(std::vector<std::string> args, int timeoutSeconds = 60)
    {
        std::vector<std::string> argv;
        if (::geteuid() == 0) {
            // Wireshark ignores WIRESHARK_EXTCAP_DIR when it runs with special privileges:
            // the checks run it as nobody.
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        for (const std::string& a : {std::string("/usr/bin/env"), "HOME=" + (dir / "home").string(),
                                     "XDG_CONFIG_HOME=" + (dir / "home" / ".config").string(),
                                     "WIRESHARK_EXTCAP_DIR=" + (dir / "extcap").string(), tshark})
            argv.push_back(a);
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, {}, {}, timeoutSeconds);
    }
    std::string tshark;
    fs::path dir;
};

// A capture of the simulated installation, joined with a recording of damaged messages
// (a wrong check byte, cut short, cut before Delka, Delka below 6, an unknown kind): for
// every message tshark's kind, Komu, Odkud and check-sum status agree with the line
// `decode --capture` prints for it, and its Info column is that line; a status line's
// Info is its text. Every damaged message is "bad", every whole one "good".
TEST_F(Wireshark, DissectorAgreesWithDecodeMessageByMessage)
{
    const fs::path capture = dir / "site.lumocap";
    const auto monitor = runProgram({kLumoCliPath, "--simulate", "monitor", "--seconds", "3", "--no-color",
                                     "--capture", capture.string()});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    std::ofstream(capture, std::ios::app) << "lumo-capture 1 start=1.000000\n"
                                             "1.000001 msg 03 30 21 08 00 01 01 5F\n"
                                             "1.000002 msg 03 30 21 08 00 01\n"
                                             "1.000003 msg 03 30\n"
                                             "1.000004 msg 03 30 21 05 00\n"
                                             "1.000005 msg 1F 30 21 06 00 56\n"
                                             "1.000006 link Buffer full\n"
                                             "1.000007 msg hw=18 0A 01 02 07 00 32 46\n"
                                             "1.000008 msg 10 00 40 0A 00 41 0A 42 00 E7\n";
    const fs::path pcapng = dir / "site.pcapng";
    const auto convert = runProgram({kLumoCliPath, "pcapng", capture.string(), pcapng.string()});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    const auto decoded = runProgram(
        {kLumoCliPath, "decode", "--accept", "--capture", capture.string(), "--tables", kTables});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;

    const auto shown = runTshark({"-n", "-X", "lua_script:" + kDissector, "-o", "lumo.tabulky:" + kTables, "-r",
                                  pcapng.string(), "-T", "fields", "-e", "lumo.kind", "-e", "lumo.komu", "-e",
                                  "lumo.odkud", "-e", "lumo.crc.status", "-e", "_ws.col.Info"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto rows = linesOf(shown.out);
    const auto lines = linesOf(decoded.out);
    ASSERT_EQ(rows.size(), lines.size());
    ASSERT_GT(rows.size(), 25u);

    const std::regex header(R"(^(\S+) Komu=(\S\S) Odkud=(\S\S) )");
    std::map<std::string, int> statuses;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const auto f = split(rows[i], '\t');
        ASSERT_EQ(f.size(), 5u) << rows[i];
        std::string line = lines[i];
        if (!line.empty() && line.back() == ' ')
            line.pop_back(); // the log line's own last space; tshark trims it
        EXPECT_EQ(f[4], line);
        std::smatch m;
        if (!std::regex_search(lines[i], m, header)) {
            EXPECT_EQ(f[0], "") << "a status line is no message";
            continue;
        }
        EXPECT_EQ(f[0], m[1].str());
        if (m[2].str() != "??") {
            EXPECT_EQ(f[1], "0x" + lower(m[2].str()));
        }
        if (m[3].str() != "??") {
            EXPECT_EQ(f[2], "0x" + lower(m[3].str()));
        }
        const bool damaged = line.find("≠") != std::string::npos || line.find(" (přijato ") != std::string::npos ||
                             line.find(" (Delka < 6)") != std::string::npos;
        EXPECT_EQ(f[3], damaged ? "bad" : "good");
        ++statuses[f[3]];
    }
    EXPECT_EQ(statuses["bad"], 5);
    EXPECT_GT(statuses["good"], 20);
}

// The dissector's kind and sub-command names are the bus model's, code for code.
TEST(WiresharkDissector, NamesKindsAndSubCommandsAsTheBusModel)
{
    const std::string lua = fileText(kDissector);
    auto table = [&](const std::string& name) {
        std::map<int, std::string> out;
        const auto start = lua.find("local " + name + " = {");
        EXPECT_NE(start, std::string::npos) << name;
        const auto end = lua.find("\n}", start);
        const std::string body = lua.substr(start, end - start);
        const std::regex entry(R"(\[(\d+)\] = \"([^\"]+)\")");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it)
            out[std::stoi((*it)[1].str())] = (*it)[2].str();
        return out;
    };
    std::map<int, std::string> kinds;
    for (const auto& k : lumo::bus::kindTable())
        kinds[k.code] = std::string(k.name);
    EXPECT_EQ(table("kinds"), kinds);
    std::map<int, std::string> subs;
    for (const auto& s : lumo::bus::subCommandTable())
        subs[s.code] = std::string(s.name);
    EXPECT_EQ(table("subcommands"), subs);
}

const std::string kExtcapPath = std::string(LUMO_BINARY_DIR) + "/lumo-extcap" LUMO_EXE_SUFFIX;

// lumo-extcap answers Wireshark's questions: one interface for the simulated
// configurator, link type 147, the configurator's address and mode as options.
TEST(Extcap, AnswersWiresharksQuestions)
{
    const auto interfaces = runProgram({kExtcapPath, "--extcap-interfaces", "--extcap-version=4.0"});
    EXPECT_EQ(interfaces.exitCode, 0) << interfaces.err;
    EXPECT_EQ(interfaces.out.rfind("extcap {version=", 0), 0u) << interfaces.out;
    EXPECT_NE(interfaces.out.find("interface {value=lumo-sim}{display=Lumo: simulovaný konfigurátor}\n"),
              std::string::npos)
        << interfaces.out;
    const auto dlts = runProgram({kExtcapPath, "--extcap-interface", "lumo-sim", "--extcap-dlts"});
    EXPECT_EQ(dlts.out, "dlt {number=147}{name=USER0}{display=Lumo sběrnice}\n");
    const auto config = runProgram({kExtcapPath, "--extcap-interface=lumo-sim", "--extcap-config"});
    EXPECT_NE(config.out.find("{call=--address}"), std::string::npos) << config.out;
    EXPECT_NE(config.out.find("{call=--mode}"), std::string::npos) << config.out;

    const auto noFifo = runProgram({kExtcapPath, "--capture", "--extcap-interface", "lumo-sim"});
    EXPECT_EQ(noFifo.exitCode, 2);
    const auto badAddress = runProgram(
        {kExtcapPath, "--capture", "--extcap-interface", "lumo-sim", "--fifo", "/nonexistent", "--address", "FF"});
    EXPECT_EQ(badAddress.exitCode, 2);
    EXPECT_NE(badAddress.err.find("--address"), std::string::npos) << badAddress.err;
    const auto unknown = runProgram({kExtcapPath, "--capture", "--extcap-interface", "eth0", "--fifo", "/nonexistent"});
    EXPECT_EQ(unknown.exitCode, 2);
}

// With lumo-extcap in the extcap folder, `tshark -D` lists the simulated configurator,
// and five seconds of `tshark -i lumo-sim` are the bus of the simulated installation,
// every message whole and dissected as Lumo.
TEST_F(Wireshark, ExtcapCapturesTheSimulatedBusLive)
{
    fs::copy_file(kExtcapPath, dir / "extcap" / "lumo-extcap");
    fs::copy_file(kDissector, dir / "lumo.lua");
    const auto listed = runTshark({"-D"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("lumo-sim (Lumo: simulovaný konfigurátor)"), std::string::npos) << listed.out;

    const auto live = runTshark({"-n", "-X", "lua_script:" + (dir / "lumo.lua").string(), "-i", "lumo-sim", "-a",
                                 "duration:5", "-T", "fields", "-e", "frame.interface_name", "-e", "lumo.kind", "-e",
                                 "lumo.crc.status"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    std::map<std::string, int> kinds;
    for (const auto& row : linesOf(live.out)) {
        const auto f = split(row, '\t');
        ASSERT_EQ(f.size(), 3u) << row;
        if (f[1].empty())
            continue; // a status line of the link
        EXPECT_EQ(f[0], "lumo");
        EXPECT_EQ(f[2], "good") << row;
        ++kinds[f[1]];
    }
    EXPECT_GE(kinds.size(), 5u) << live.out;
    EXPECT_GT(kinds["Double"], 0);
    EXPECT_GT(kinds["ConfigAnswer"], 0);
}

} // namespace
