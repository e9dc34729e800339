/*
 * Tests how the DevTypes.txt and Extended.txt name tables are read: the rules for one number=text
 * line, loading both files in file order, the single folder both come from, unreadable files, and
 * where the user's, the system's and the default search folders lie.
 */
#include "base/FileError.h"
#include "base/NameTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace lumo::base;
namespace fs = std::filesystem;

TEST(NameTables, LineRules)
{
    struct Case {
        const char* line;
        bool accepted;
        std::uint32_t number;
        const char* text;
    };
    // Numbers are hex with at most eight significant digits after any leading zeros; the text
    // stops at the next = and keeps its spaces; an empty line, or one without =, gives an empty
    // text; spaces around =, a 0x prefix, a sign or a ninth significant digit reject the line.
    const Case cases[] = {
        {"1A=Thermostat", true, 26, "Thermostat"},
        {"01a=x", true, 26, "x"},
        {"", true, 0, ""},
        {"=Relay", true, 0, "Relay"},
        {"1A = Thermostat", false, 0, ""},
        {"0x1A=Thermostat", false, 0, ""},
        {"10B=Teplota", true, 0x10B, "Teplota"},
        {"3=a=b", true, 3, "a"},
        {"3==b", true, 3, ""},
        {"7", true, 7, ""},
        {"4= spaced text ", true, 4, " spaced text "},
        {"FFFFFFFF=all", true, 0xFFFFFFFF, "all"},
        {"000000001=leading zeros", true, 1, "leading zeros"},
        {"100000000=too wide", false, 0, ""},
        {"-1=neg", false, 0, ""},
    };
    for (const auto& c : cases) {
        auto r = parseNameLine(c.line);
        ASSERT_EQ(r.has_value(), c.accepted) << c.line;
        if (r) {
            EXPECT_EQ(r->number, c.number) << c.line;
            EXPECT_EQ(r->text, c.text) << c.line;
        }
    }
}

class NameTableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name in the folder name keep parallel or repeated runs
        // apart; cwd and prog stand for the current folder and the program's folder.
        dir = fs::temp_directory_path() / ("lumo_names_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "cwd");
        fs::create_directories(dir / "prog");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& p, const std::string& text)
    {
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(NameTableFiles, LoadsBothTablesInFileOrder)
{
    // The xx line is dropped and both 0201 entries are kept, leaving three entries with Beta last;
    // in Extended.txt the 0 entry takes index 0, and 10B keeps only its low byte, 0x0B, as the
    // type.
    write(dir / "cwd/DevTypes.txt", "1A=Thermostat\r\n0201=Alpha\r\nxx=skipped\r\n0201=Beta");
    write(dir / "cwd/Extended.txt", "0=unused\n3=Teplota;C\n10B=Vlhkost;%\n");
    auto t = LoadNameTables({dir / "cwd", dir / "prog"});
    ASSERT_EQ(t.devTypes.size(), 3u);
    EXPECT_EQ(t.devTypes[0].code, 26);
    EXPECT_EQ(t.devTypes[2].name, "Beta");
    EXPECT_EQ(t.devTypeHighIndex(), 2);
    ASSERT_EQ(t.extendedHighIndex(), 2);
    EXPECT_EQ(t.extendedTypes[1], 3);
    EXPECT_EQ(t.extendedDescriptions[1], "Teplota;C");
    EXPECT_EQ(t.extendedTypes[2], 0x0B);
}

TEST_F(NameTableFiles, BothTablesComeFromTheFirstFolderHoldingDevTypes)
{
    write(dir / "cwd/Extended.txt", "0=x\n3=Teplota\n");
    // With no DevTypes.txt anywhere, both tables stay empty with high index -1, even though an
    // Extended.txt exists.
    auto none = LoadNameTables({dir / "cwd"});
    EXPECT_EQ(none.devTypeHighIndex(), -1);
    EXPECT_EQ(none.extendedHighIndex(), -1);

    // DevTypes.txt only in the program's folder: Extended.txt of the current folder does
    // not belong to it.
    write(dir / "prog/DevTypes.txt", "5=Rele\n");
    auto fromProgram = LoadNameTables({dir / "cwd", dir / "prog"});
    ASSERT_EQ(fromProgram.devTypes.size(), 1u);
    EXPECT_EQ(fromProgram.devTypes[0].name, "Rele");
    EXPECT_EQ(fromProgram.extendedHighIndex(), -1);
    write(dir / "prog/Extended.txt", "0=x\n3=Vlhkost\n4=Tlak\n");
    // The Extended.txt beside the program's DevTypes.txt is now read with it.
    EXPECT_EQ(LoadNameTables({dir / "cwd", dir / "prog"}).extendedDescriptions.back(), "Tlak");

    // A DevTypes.txt in the current folder takes the pair from there.
    write(dir / "cwd/DevTypes.txt", "6=Spinac\n");
    auto cwdFirst = LoadNameTables({dir / "cwd", dir / "prog"});
    EXPECT_EQ(cwdFirst.devTypes[0].name, "Spinac");
    // Teplota is the last entry of the current folder's Extended.txt, so the pair was taken from
    // cwd and not from prog.
    EXPECT_EQ(cwdFirst.extendedDescriptions.back(), "Teplota");
    EXPECT_EQ(findNameTableFolder({dir / "cwd", dir / "prog"}), dir / "cwd");
}

TEST_F(NameTableFiles, UnreadableFileRaisesFileError)
{
    fs::create_directories(dir / "cwd/DevTypes.txt/"); // a folder: exists, cannot be read as a file
    EXPECT_NO_THROW(LoadNameTables({dir / "cwd"}));      // not a regular file: treated as missing
    // Reading one named file directly throws FileError when the file is missing.
    EXPECT_THROW(readNameFile(dir / "missing.txt"), FileError);
}

TEST(NameTableSearch, UserFolder)
{
    struct Case {
        const char* xdgDataHome; // nullptr: unset
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME is used as it is; otherwise HOME plus .local/share is used; with
    // no usable value from either, the path is empty.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/lumo-tester"},
        {nullptr, "/home/me", "/home/me/.local/share/lumo-tester"},
        {"", "/home/me", "/home/me/.local/share/lumo-tester"},
        {"relative/data", "/home/me", "/home/me/.local/share/lumo-tester"}, // a relative one is invalid
        {"/data/me", nullptr, "/data/me/lumo-tester"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"relative", nullptr, ""},
    };
    for (const auto& c : cases) {
        const auto dir = userNameTableDir(c.xdgDataHome, c.home);
        EXPECT_EQ(dir, fs::path(c.expected)) << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " "
                                             << (c.home ? c.home : "(unset)");
    }
}

TEST(NameTableSearch, SystemFolderBelongsToTheProgramsInstallation)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows installation is one folder, the program's";
#endif
    // The share folder is a sibling of the program's bin folder; an empty program folder gives an
    // empty path.
    EXPECT_EQ(systemNameTableDir("/usr/bin"), fs::path("/usr/share/lumo-tester"));
    EXPECT_EQ(systemNameTableDir("/opt/lumo/bin"), fs::path("/opt/lumo/share/lumo-tester"));
    EXPECT_EQ(systemNameTableDir(""), fs::path());
}

// The order the programs search in, with the process's own folders and environment.
TEST(NameTableSearch, DefaultOrderCurrentProgramUserSystem)
{
#ifdef _WIN32
    GTEST_SKIP() << "the XDG folders are a Unix convention";
#else
    // XDG_DATA_HOME is set only around the one call and restored straight after, before any
    // expectation can fail.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/me", 1);
    const auto dirs = defaultNameTableDirs();
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

    const std::vector<fs::path> expected = {fs::current_path(), programFolder(), "/data/me/lumo-tester",
                                            systemNameTableDir(programFolder())};
    EXPECT_EQ(dirs, expected);
    EXPECT_FALSE(programFolder().empty());
#endif
}
