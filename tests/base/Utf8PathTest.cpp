/*
 * Checks that UTF-8 names reach the file system and come back unchanged, that files opened through
 * openFile keep their bytes as written, that FileError messages name the file in UTF-8, and that
 * programFolder holds the running test program.
 */
#include "base/FileError.h"
#include "base/NameTables.h"
#include "base/Utf8Path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace lumo::base {
namespace {

namespace fs = std::filesystem;

class Utf8Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A steady-clock stamp gives each test a temporary folder of its own.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("lumo-utf8-" + std::to_string(stamp));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Czech names reach the file system as they are, and come back the same; the bytes are
// written as given (no CR LF).
TEST_F(Utf8Names, FileNamesRoundTripAndBytesStayAsWritten)
{
    for (const std::string name : {"Výpis – žluťoučký kůň.html", "plain.txt", "Příkazy (kopie) ĚŠČŘŽÝÁÍÉ.txt"}) {
        const fs::path path = dir / pathFromUtf8(name);
        // Binary mode keeps both the LF and the CR LF line ends exactly, so the read-back
        // comparison is byte for byte.
        std::FILE* out = openFile(path, "wb");
        ASSERT_NE(out, nullptr) << name;
        const std::string bytes = "řádek 1\nřádek 2\r\n";
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        ASSERT_EQ(std::fclose(out), 0);

        bool listed = false;
        // The name is looked for in a listing of the folder, not only reopened by path, to show it
        // was stored as given.
        for (const auto& entry : fs::directory_iterator(dir))
            listed = listed || utf8FromPath(entry.path().filename()) == name;
        EXPECT_TRUE(listed) << name;

        std::FILE* in = openFile(path, "rb");
        ASSERT_NE(in, nullptr) << name;
        std::string back(64, '\0');
        back.resize(std::fread(back.data(), 1, back.size(), in));
        std::fclose(in);
        EXPECT_EQ(back, bytes) << name;
    }
    // A missing folder makes openFile return null rather than throw.
    EXPECT_EQ(openFile(dir / pathFromUtf8("chybí/žádný.txt"), "rb"), nullptr);
}

TEST_F(Utf8Names, FileErrorsNameTheFileInUtf8)
{
    const fs::path missing = dir / pathFromUtf8("Typy zařízení.txt");
    try {
        readNameFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const FileError& e) {
        // The message must contain the Czech file name followed by the words saying it cannot be
        // opened.
        EXPECT_NE(std::string(e.what()).find("Typy zařízení.txt nelze otevřít"), std::string::npos) << e.what();
    }
}

TEST(ProgramFolder, HoldsTheRunningProgram)
{
    const fs::path folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_regular_file(folder / ("test_base" LUMO_EXE_SUFFIX))) << utf8FromPath(folder);
}

} // namespace
} // namespace lumo::base
