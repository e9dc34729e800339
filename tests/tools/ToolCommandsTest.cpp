/*
 * Runs the command-line program at kLumoCliPath with its hexdec, float and cipher subcommands and
 * compares stdout, stderr and the exit code with the expected results. Exit code 0 is a success.
 * Exit code 1 is input that a tool rejects: a red field, a short or bad selection, a bad key, bad
 * data, or an unreadable table. Exit code 2 is a missing or conflicting option, reported together
 * with a hint to run the subcommand's help.
 */
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

// The code table files (sample, short) come from the tools test data folder.
const std::string kTables = std::string(LUMO_TEST_DATA_DIR) + "/tools/";

TEST(ToolCommands, PrintsWhatTheToolWindowsShow)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int exitCode;
    };
    // The first row has a space, so group mode applies: 410043 is 4259907, and its 00 byte prints
    // as '?'. A NUL in pair mode prints as \x00 instead, and the backslash 5C is escaped as \x5C.
    // The float arguments are joined into one selection and its two lines end in a plain newline.
    // Cipher errors print the tool's own text on stderr, and empty data prints just a line end.
    const Case cases[] = {
        // Typed into a fresh translator; the fields escape bytes a terminal would not show.
        {{"hexdec", "--hex", "410043", "5C"}, "Hex: 410043 5C\nDec: 4259907 92 \nText: A?C\\x5C\n", "", 0},
        {{"hexdec", "--hex", "410043"}, "Hex: 410043\nDec: 65 0 67 \nText: A\\x00C\n", "", 0},
        {{"hexdec", "--dec", "256 "}, "Hex: 100 \nDec: 256 \nText: ??\n", "", 0},
        {{"hexdec", "--text", "AB"}, "Hex: 41 42 \nDec: 65 66 \nText: AB\n", "", 0},
        {{"hexdec", "--hex", "G1"}, "Hex: G1\nDec: \nText: \n", "", 1}, // red: the others stay empty
        {{"hexdec", "--dec", "18446744073709551616"}, "Hex: \nDec: 18446744073709551616\nText: \n", "", 1},
        {{"float", "41", "20", "00", "00"}, "Normální =  1.1570521419930015E-041\nPřevrácený = 10.00\n", "", 0},
        {{"float", "41 20 00"}, "", "Krátký výběr\n", 1},
        {{"float", "4X200000"}, "", "Chyba\n", 1},
        {{"cipher", "--encrypt", "--key", "A5 00 00 00 00 00 00 00", "--table", kTables + "sample.CodeTable",
          "--passes", "1", "3C"},
         "A8\n", "", 0},
        {{"cipher", "--decrypt", "--key", "A500000000000000", "--table", kTables + "sample.CodeTable", "--passes", "1",
          "A8"},
         "3C\n", "", 0},
        {{"cipher", "--encrypt", "--key", "0011223344556677", "--zero-table", "--passes", "3", ""}, "\n", "", 0},
        {{"cipher", "--encrypt", "--key", "00112233445566", "--zero-table", "--passes", "3", "00"}, "",
         "Klíč musí být 8 hexadecimálních čísel\n", 1},
        {{"cipher", "--decrypt", "--key", "0011223344556677", "--zero-table", "--passes", "3", "ABC"}, "",
         "Chybná délka dat (není sudý počet znaků)\n", 1},
        {{"cipher", "--encrypt", "--key", "0011223344556677", "--zero-table", "--passes", "3", "0G"}, "",
         "Chyba klíče (0G)\n", 1},
        // Without a table only when the all-zero one is asked for.
        {{"cipher", "--encrypt", "--key", "0011223344556677", "--passes", "1", "03 05"}, "",
         "lumo-cli cipher: no code table: --table FILE, or --zero-table for the all-zero table "
         "(lumo-cli cipher --help)\n",
         2},
        {{"cipher", "--encrypt", "--key", "0011223344556677", "--zero-table", "--table", kTables + "sample.CodeTable",
          "--passes", "1", "03"},
         "", "lumo-cli cipher: --table and --zero-table exclude each other (lumo-cli cipher --help)\n", 2},
        {{"cipher", "--encrypt", "--key", "0011223344556677", "--zero-table", "--passes", "1", "03 05"}, "02 05\n", "",
         0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kLumoCliPath};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Only argv is passed, so the run gets no input text.
        const auto r = runProgram(argv);
        // The trace names the subcommand and its first option, enough to tell the rows apart.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST(ToolCommands, CipherRoundTripAndTableErrors)
{
    // Seven passes with the sample table are shared by the encryption and the decryption below.
    const std::vector<std::string> table{"--table", kTables + "sample.CodeTable", "--passes", "7"};
    auto cipher = [&](const char* direction, const std::string& key, const std::string& data) {
        std::vector<std::string> argv{kLumoCliPath, "cipher", direction, "--key", key};
        argv.insert(argv.end(), table.begin(), table.end());
        argv.push_back(data);
        return runProgram(argv);
    };
    const auto enc = cipher("--encrypt", "01 23 45 67 89 AB CD EF", "00 11 22 33 44 55 66 77");
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    // Eight two-digit pairs with seven single spaces between them take 23 characters, and the line
    // end makes 24.
    ASSERT_EQ(enc.out.size(), 24u); // eight pairs, single spaces, a line end
    EXPECT_NE(enc.out, "00 11 22 33 44 55 66 77\n");
    // The key is written without spaces and in lowercase, and the output is fed back without its
    // line end. Decrypting it restores the original eight bytes.
    EXPECT_EQ(cipher("--decrypt", "0123456789abcdef", enc.out.substr(0, 23)).out, "00 11 22 33 44 55 66 77\n");

    const auto shortTable = runProgram({kLumoCliPath, "cipher", "--encrypt", "--key", "0011223344556677", "--table",
                                        kTables + "short.CodeTable", "--passes", "1", "00"});
    // A table file that is too short is a tool error with exit code 1, and the message on stderr
    // names the file.
    EXPECT_EQ(shortTable.exitCode, 1);
    EXPECT_TRUE(shortTable.out.empty());
    EXPECT_NE(shortTable.err.find("short.CodeTable"), std::string::npos) << shortTable.err;
}

} // namespace
