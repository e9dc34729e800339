#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct CliRun {
    std::string out; // stdout, then stderr
    int exitCode = -1;
};

CliRun lumoCli(const std::string& args)
{
    const std::string command = std::string(LUMO_BINARY_DIR) + "/lumo-cli " + args + " 2>&1";
    CliRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 512> buf{};
    std::size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.out.append(buf.data(), got);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kTable = std::string(LUMO_TEST_DATA_DIR) + "/tools/";

TEST(ToolCommands, PrintsWhatTheToolWindowsShow)
{
    struct Case {
        std::string args;
        std::string out;
        int exitCode;
    };
    const Case cases[] = {
        // Typed into a fresh translator; the text field escapes bytes a terminal would not show.
        {"hexdec --hex 410043 5C", "Hex: 410043 5C\nDec: 4259907 92 \nText: A?C\\x5C\n", 0},
        {"hexdec --hex 410043", "Hex: 410043\nDec: 65 0 67 \nText: A\\x00C\n", 0},
        {"hexdec --dec '256 '", "Hex: 100 \nDec: 256 \nText: ??\n", 0},
        {"hexdec --text 'AB'", "Hex: 41 42 \nDec: 65 66 \nText: AB\n", 0},
        {"hexdec --hex G1", "Hex: G1\nDec: \nText: \n", 1}, // red: the others stay empty
        {"hexdec --dec 18446744073709551616", "Hex: \nDec: 18446744073709551616\nText: \n", 1},
        {"float 41 20 00 00", "Normální =  1.1570521419930015E-041\nPřevrácený = 10.00\n", 0},
        {"float 41 20 00", "Krátký výběr\n", 1},
        {"float 4X200000", "Chyba\n", 1},
        {"cipher --encrypt --key 'A5 00 00 00 00 00 00 00' --table " + kTable + "sample.CodeTable --passes 1 3C",
         "A8\n", 0},
        {"cipher --decrypt --key A500000000000000 --table " + kTable + "sample.CodeTable --passes 1 A8", "3C\n", 0},
        {"cipher --encrypt --key 0011223344556677 --passes 3 ''", "\n", 0},
        {"cipher --encrypt --key 00112233445566 --passes 3 00", "Klíč musí být 8 hexadecimálních čísel\n", 1},
        {"cipher --decrypt --key 0011223344556677 --passes 3 ABC", "Chybná délka dat (není sudý počet znaků)\n", 1},
        {"cipher --encrypt --key 0011223344556677 --passes 3 0G", "Chyba klíče (0G)\n", 1},
    };
    for (const Case& c : cases) {
        const CliRun r = lumoCli(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    }
}

TEST(ToolCommands, CipherRoundTripAndTableErrors)
{
    const std::string table = " --table " + kTable + "sample.CodeTable --passes 7 ";
    const CliRun enc = lumoCli("cipher --encrypt --key '01 23 45 67 89 AB CD EF'" + table + "'00 11 22 33 44 55 66 77'");
    ASSERT_EQ(enc.exitCode, 0);
    ASSERT_EQ(enc.out.size(), 24u); // eight pairs, single spaces, a line end
    EXPECT_NE(enc.out, "00 11 22 33 44 55 66 77\n");
    const CliRun dec = lumoCli("cipher --decrypt --key 0123456789abcdef" + table + "'" + enc.out.substr(0, 23) + "'");
    EXPECT_EQ(dec.out, "00 11 22 33 44 55 66 77\n");

    const CliRun shortTable = lumoCli("cipher --encrypt --key 0011223344556677 --table " + kTable +
                                   "short.CodeTable --passes 1 00");
    EXPECT_EQ(shortTable.exitCode, 1);
    EXPECT_NE(shortTable.out.find("short.CodeTable"), std::string::npos) << shortTable.out;
}

} // namespace
