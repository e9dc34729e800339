#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

std::vector<std::string> cli(std::vector<std::string> args)
{
    args.insert(args.begin(), kLumoCliPath);
    return args;
}

// The four lines compose prints: text, good/bad, titles, values.
TEST(ComposeCli, RunsTheOperationsInTheirOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"compose", "Config", "--set", "1=42", "--pick", "5=cfgInitConfig"},
         "01 42 FE 09 00 01 4C 55 EC\ngood\nTyp\tKomu\tOdkud\tDelka\tUID\tAkce\tMagic1\tMagic2\tCRC\n"
         "Config\t42\tFE\t09\t0\tcfgInitConfig\t4C\t55\tEC\n"},
        // The same operations the other way round: the pick encodes before Komu is typed.
        {{"compose", "Config", "--pick", "5=cfgInitConfig", "--devid", "3c", "--set", "1=dec(66)"},
         "01 42 3C 09 00 01 4C 55 2A\ngood\nTyp\tKomu\tOdkud\tDelka\tUID\tAkce\tMagic1\tMagic2\tCRC\n"
         "Config\t42\t3C\t09\t0\tcfgInitConfig\t4C\t55\t2A\n"},
        {{"compose", "Config", "--date", "2024-03-05", "--pick", "5=cfgVersion", "--click", "6"},
         "01 00 FE 0A 00 15 24 03 05 4A\ngood\nTyp\tKomu\tOdkud\tDelka\tUID\tAkce\tRok\tMěsíc\tDen\tCRC\n"
         "Config\t0\tFE\t0A\t0\tcfgVersion\t24\t3\t5\t4A\n"},
        // Copy back leaves the text in the combo box and does not encode.
        {{"compose", "Byte", "--copyback", "0D 05 FE 0B 00 01 4D 3C 2B 1A EA"},
         "0D 05 FE 0B 00 01 4D 3C 2B 1A EA\nbad\nTyp\tKomu\tOdkud\tDelka\tUID\tLongID\tValue\tCRC\nLong\t05\tFE\t0B\t00\t01\t1A2B3C4D\tEA\n"},
        {{"compose", "Byte", "--copyback", "0D 05 FE 0B 00 01 4D 3C 2B 1A EA", "--set", "5=2"},
         "0D 05 FE 0B 00 02 4D3C2B1A EB\ngood\nTyp\tKomu\tOdkud\tDelka\tUID\tLongID\tValue\tCRC\n"
         "Long\t05\tFE\t0B\t00\t2\t1A2B3C4D\tEB\n"},
    };
    for (const auto& c : cases) {
        const auto r = runProgram(cli(c.args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

TEST(ComposeCli, RefusesWhatItCannotDo)
{
    const std::vector<std::vector<std::string>> cases{
        {"compose", "Config", "--pick", "5=cfgNothing"},
        {"compose", "Config", "--pick", "6=x"},
        {"compose", "Config", "--set", "0=Long"},
        {"compose", "Config", "--set", "7=1"},
        {"compose", "Config", "--set", "5"},
        {"compose", "Config", "--devid", "FF"},
        {"compose", "Config", "--date", "5.3.2024"},
        {"--simulate", "send", std::string(252 * 3, 'A')},
    };
    for (const auto& args : cases) {
        const auto r = runProgram(cli(args));
        // What the grid cannot do is a fault of the command line; a message too long to send is not.
        EXPECT_EQ(r.exitCode, args[0] == "compose" ? 2 : 1) << args[2];
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(r.err.empty()) << args[2];
    }
    EXPECT_NE(runProgram(cli({"compose", "Nothing"})).exitCode, 0);
}

// A Config request built by compose, sent by send, answered by the simulated
// installation's configurable device (42) to the configurator (FE), in the live log.
TEST(ComposeCli, TheConfigurableDeviceAnswersWhatSendSends)
{
    const auto composed = runProgram(cli({"compose", "Config", "--set", "1=42"}));
    ASSERT_EQ(composed.exitCode, 0) << composed.err;
    const std::string text = composed.out.substr(0, composed.out.find('\n'));
    ASSERT_EQ(text, "01 42 FE 07 00 09 51");

    const auto sent = runProgram(cli({"--simulate", "send", "--listen", "2", "--no-color", text}));
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_NE(sent.err.find("sent 01 42 FE 07 00 09 51 (5x)"), std::string::npos) << sent.err;
    EXPECT_NE(sent.out.find("ConfigAnswer Komu=FE Odkud=42 Delka=09 UID=00 ID DevType="), std::string::npos)
        << sent.out;
}

// A text with markers goes out only with --allow-markers; what goes out is printed as a
// log line of its own, as it went on the wire (here a byte short, so its check field is
// marked), and decode marks a wrong check byte.
TEST(ComposeCli, SendRefusesMarkersUnlessAllowedAndPrintsWhatWentOut)
{
    const std::string text = "01 ?? FE 07 00 09 51";
    const auto refused = runProgram(cli({"--simulate", "send", "--no-color", text}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_NE(refused.err.find("Zpráva obsahuje nevyplněná pole (Komu) a odešla by zkrácená"), std::string::npos)
        << refused.err;

    const auto allowed = runProgram(cli({"--simulate", "send", "--no-color", "--allow-markers", "--repeat", "2", text}));
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(allowed.out.rfind("Vysláno ", 0), 0u) << allowed.out;
    EXPECT_TRUE(allowed.out.ends_with(" ×2 Config Komu=FE Odkud=07 Delka=00 UID=09 ?<0x?\?> : CRC=?? (Delka < 6) \n"))
        << allowed.out;

    const auto decoded = runProgram(cli({"decode", "0A FE 01 07 00 C8 5A", "0A FE 01 07 00 C8 D8"}));
    EXPECT_EQ(decoded.out, "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A≠D8 \n"
                           "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=D8 \n");
}

} // namespace
