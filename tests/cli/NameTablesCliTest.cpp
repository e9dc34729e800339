#include "base/Utf8Path.h"
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

// A Config answer of a device that reports device type 0x1A: rendered with the type's
// name when the tables know it.
const std::string kIdAnswer = "07 FE 21 0C 00 0A 1A 00 01 02 03 69";

class CliNameTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("lumo_cli_tables_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "with");
        fs::create_directories(dir / "without");
        std::ofstream(dir / "with/DevTypes.txt") << "1A=Termostat v kuchyni\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(CliNameTables, DecodeFindsTheTablesAsTheWindowDoes)
{
    // The current folder's tables, without --tables.
    auto named = runProgram({kLumoCliPath, "decode", kIdAnswer}, {}, (dir / "with").string());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_NE(named.out.find("Termostat v kuchyni"), std::string::npos) << named.out;

    // No tables anywhere: numbers, and never the made-up samples of the simulated
    // installation.
    auto plain = runProgram({kLumoCliPath, "decode", kIdAnswer}, {}, (dir / "without").string());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Termostat"), std::string::npos) << plain.out;
    EXPECT_TRUE(plain.err.empty()) << plain.err;

    // --simulate with no tables found: the samples, said once on stderr.
    auto simulated = runProgram({kLumoCliPath, "--simulate", "decode", kIdAnswer}, {}, (dir / "without").string());
    EXPECT_EQ(simulated.exitCode, 0);
    EXPECT_NE(simulated.err.find("DevTypes.txt nenalezen"), std::string::npos) << simulated.err;
}

TEST_F(CliNameTables, TablesFolderWithCzechLettersInItsName)
{
    // The name goes as UTF-8 from the command line to the file system.
    const std::string folder = lumo::base::utf8FromPath(dir) + "/tabulky – žluťoučký kůň";
    fs::create_directories(lumo::base::pathFromUtf8(folder));
    std::ofstream(lumo::base::pathFromUtf8(folder + "/DevTypes.txt")) << "1A=Termostat v ložnici\n";
    auto r = runProgram({kLumoCliPath, "decode", "--tables", folder, kIdAnswer}, {}, (dir / "without").string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Termostat v ložnici"), std::string::npos) << r.out << r.err;
}

} // namespace
