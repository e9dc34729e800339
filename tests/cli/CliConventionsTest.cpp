// How every lumo-cli subcommand behaves alike: a command line it cannot carry out exits 2
// and points at that subcommand's help, the listeners read the name tables and filter
// as decode and the window do, and the help states each range once.
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

std::vector<std::string> cli(std::vector<std::string> args)
{
    args.insert(args.begin(), kLumoCliPath);
    return args;
}

TEST(CliConventions, AUsageErrorExitsTwoAndNamesTheHelpOfItsSubcommand)
{
    struct Case {
        std::vector<std::string> args;
        std::string help; // the help it points at
    };
    const std::vector<Case> cases = {
        {{"monitor", "--seconds", "x"}, "lumo-cli monitor --help"},   // a value out of its range
        {{"monitor", "--bogus"}, "lumo-cli monitor --help"},          // an unknown option
        {{"compose"}, "lumo-cli compose --help"},                     // a required argument missing
        {{"compose", "Byte", "--set", "1"}, "lumo-cli compose --help"}, // found by the command itself
        {{"compose", "Byte", "--devid", "FF"}, "lumo-cli compose --help"},
        {{"decode", "--times"}, "lumo-cli decode --help"},            // an option that needs another
        {{"hexdec", "12"}, "lumo-cli hexdec --help"},                 // none of a required group
        {{"--bogus"}, "lumo-cli --help"},
        {{"nosuchcommand"}, "lumo-cli --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = runProgram(cli(c.args), {}, {}, 20);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.help), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Asking for help or the version is no error.
    for (const auto& args : {std::vector<std::string>{"--help"}, {"monitor", "--help"}, {"--version"}}) {
        const auto r = runProgram(cli(args), {}, {}, 20);
        EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(args) << r.err;
        EXPECT_NE(r.out, "");
    }
}

// The subcommands the main help lists.
std::vector<std::string> subcommands()
{
    const auto r = runProgram(cli({"--help"}), {}, {}, 20);
    std::vector<std::string> names;
    std::istringstream in(r.out.substr(r.out.find("Subcommands:")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.push_back(name);
    }
    return names;
}

TEST(CliConventions, TheHelpStatesEachRangeOnce)
{
    const std::regex range("[0-9]+ to [0-9]+");
    const std::vector<std::string> names = subcommands();
    ASSERT_GE(names.size(), 10u);
    std::string all;
    for (const std::string& name : names) {
        const auto r = runProgram(cli({name, "--help"}), {}, {}, 20);
        ASSERT_EQ(r.exitCode, 0) << name;
        all += r.out;
        // One entry: an option's line and the description lines indented under it.
        std::vector<std::string> entries;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            const bool continuation = line.rfind("        ", 0) == 0 && !entries.empty();
            if (continuation)
                entries.back() += line;
            else
                entries.push_back(line);
        }
        for (const std::string& entry : entries) {
            const auto n = std::distance(std::sregex_iterator(entry.begin(), entry.end(), range), std::sregex_iterator());
            EXPECT_LE(n, 1) << name << ": " << entry;
        }
    }
    // Ranges that only the check knew are in the help too.
    EXPECT_NE(all.find("(1 to 19"), std::string::npos) << "send --repeat";
    EXPECT_NE(all.find("(1 to 255"), std::string::npos) << "cipher --passes";
}

class CliListeners : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("lumo_cli_listeners_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The simulated relay module at 42 is of type 0021; the humidity sensor at 23
        // sends Extended entry 4.
        std::ofstream(dir / "DevTypes.txt") << "0021=Modul ze zkoušky\n";
        std::ofstream(dir / "Extended.txt") << "0=a\n3=b;B\n3=c;C\nB=d;D\nB=Vlhkost ze zkoušky;%\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(CliListeners, MonitorTakesTablesAndFiltersAsTheWindowDoes)
{
    // --count counts what the filter lets through; time lines do not contain the text.
    const auto r = runProgram(cli({"--simulate", "monitor", "--no-color", "--times", "--tables", dir.string(),
                                   "--filter", "EID=", "--count", "2", "--seconds", "30"}),
                              {}, {}, 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    for (const std::string& l : lines)
        EXPECT_NE(l.find("EID="), std::string::npos) << l;
    EXPECT_NE(r.out.find("EID=Vlhkost ze zkoušky %="), std::string::npos) << r.out;

    // A folder that is not there is a usage error; an empty filter would show nothing.
    EXPECT_EQ(runProgram(cli({"--simulate", "monitor", "--tables", (dir / "nic").string()}), {}, {}, 20).exitCode, 2);
    EXPECT_EQ(runProgram(cli({"--simulate", "monitor", "--filter", ""}), {}, {}, 20).exitCode, 2);
}

TEST_F(CliListeners, StatsAndSendTakeTables)
{
    const auto stats =
        runProgram(cli({"--simulate", "stats", "--seconds", "4", "--tables", dir.string()}), {}, {}, 60);
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("\n42      Modul ze zkoušky"), std::string::npos) << stats.out;

    // 42 answers cfgGetID with its type.
    const auto send = runProgram(cli({"--simulate", "send", "--no-color", "--tables", dir.string(), "--listen", "2",
                                      "01 42 FE 07 00 09 51"}),
                                 {}, {}, 60);
    ASSERT_EQ(send.exitCode, 0) << send.err;
    EXPECT_NE(send.out.find("Odkud=42 Delka=09 UID=00 ID DevType=Modul ze zkoušky"), std::string::npos) << send.out;
}

TEST(CliConventions, AnEmptyListIsSaidOnStderr)
{
    // A --port path that does not exist is still listed; without ports and without the
    // vendor's library there is nothing (a machine with a configurator plugged in has
    // something to list, and the test then only checks that it was listed).
    const auto r = runProgram(cli({"list"}), {}, {}, 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (r.out.empty())
        EXPECT_NE(r.err.find("lumo-cli list: no device found"), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err.find("no device found"), std::string::npos) << r.err;
}

} // namespace
