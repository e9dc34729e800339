// What lumo-cli says about bad command lines, bad input lines and ports that cannot be
// used: plain one-line messages that name the value, cut and escaped.
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

TEST(CliChecks, NumbersOutsideTheirRangeAreRefusedPlainly)
{
    struct Case {
        std::vector<std::string> args;
        std::string says; // part of the message
    };
    const std::vector<Case> cases = {
        {{"monitor", "--seconds", "nan"}, "seconds from 0 to 31536000 (0: no limit) is expected, not \"nan\""},
        {{"monitor", "--seconds", "inf"}, "not \"inf\""},
        {{"monitor", "--seconds", "1e16"}, "not \"1e16\""},
        {{"monitor", "--seconds", "-1"}, "not \"-1\""},
        {{"monitor", "--seconds", "3s"}, "not \"3s\""},
        {{"monitor", "--count", "99999999999999999999"},
         "a whole number of lines from 0 to 1000000000 (0: no limit) is expected, not \"99999999999999999999\""},
        {{"monitor", "--count", "abc"}, "not \"abc\""},
        {{"monitor", "--count", "1.5"}, "not \"1.5\""},
        {{"--port", "", "list"}, "a device path is expected, as PATH or PATH=Description, not \"\""},
        {{"--port", "=Lumo configurator v2", "list"}, "a device path is expected"},
        {{"--port", "/dev/x=" + std::string(64, 'D'), "list"}, "a description holds at most 63 bytes, not 64"},
        {{"decode", "--tables", "/nonexistent/folder", "01"}, "no such folder: \"/nonexistent/folder\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{kLumoCliPath};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = runProgram(argv, {}, {}, 20);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One plain message, not a number printed to its last of 309 digits.
        EXPECT_LT(r.err.size(), 400u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliChecks, NumbersInsideTheirRangeAreTaken)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--seconds", "0.3"},
                                                  {"--seconds", "3e-1", "--count", "1000000000"},
                                                  {"--count", "1", "--seconds", "20"}}) {
        std::vector<std::string> argv{kLumoCliPath, "--simulate", "monitor", "--no-color"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = runProgram(argv, {}, {}, 30);
        EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(args) << r.err;
    }
}

TEST(CliChecks, ABadInputLineIsEchoedCutAndEscaped)
{
    // Ten megabytes of a line that is not hex, with a terminal escape and binary bytes.
    std::string line = "\x1B]2;owned\x07";
    line.push_back('\0');
    line += "\xFF\xFE";
    line.resize(10 * 1024 * 1024, 'Z');
    const auto r = runProgram({kLumoCliPath, "decode"}, line + "\n05 FE 01 06 00 5A\n", {}, 60);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    EXPECT_LT(r.err.size(), 200u);
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    EXPECT_EQ(r.err.find('\xFF'), std::string::npos);
    EXPECT_NE(r.err.find("not a hex message: \"\\x1B]2;owned\\x07\\x00\\xFF\\xFEZZZ"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("... (10485760 bytes)"), std::string::npos) << r.err;
    // The good line after it is still decoded.
    EXPECT_NE(r.out.find("Question Komu=FE"), std::string::npos) << r.out;
}

// stdin is read in blocks of many lines: a line cut by a block's end, CR LF ends and a
// last line without its end are each one message, decoded once and in order.
TEST(CliChecks, StdinLinesSplitBetweenReadsDecodeOnce)
{
    std::string input;
    const int lines = 9000; // about 200 KB: several blocks, lines cut at each of their ends
    for (int i = 0; i < lines; ++i)
        input += i == lines / 2 ? "zz\r\n" : (i % 2 ? "05 FE 01 06 00 5A\r\n" : "05 FE 01 06 00 5A\n");
    input += "05 FE 01 06 00 5A"; // no line end
    const auto r = runProgram({kLumoCliPath, "decode"}, input, {}, 60);
    EXPECT_EQ(r.exitCode, 1);
    const std::string first = r.out.substr(0, r.out.find('\n') + 1);
    ASSERT_NE(first.find("Question Komu=FE"), std::string::npos) << r.out.substr(0, 200);
    std::string expected;
    for (int i = 0; i < lines; ++i)
        expected += first;
    EXPECT_TRUE(r.out == expected) << "lines out: " << std::count(r.out.begin(), r.out.end(), '\n');
    EXPECT_EQ(r.err, "decode: not a hex message: \"zz\\x0D\"\n");
}

} // namespace
