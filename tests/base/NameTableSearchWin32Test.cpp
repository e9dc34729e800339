#include "base/NameTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace lumo::base;

// APPDATA set for one test, the old value back afterwards.
class AppDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const wchar_t* old = ::_wgetenv(L"APPDATA"))
            saved = old;
    }
    void TearDown() override
    {
        ::_wputenv_s(L"APPDATA", saved ? saved->c_str() : L"");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::optional<std::wstring> saved;
    // A user name with letters outside any 8-bit code page of Windows but one.
    fs::path root = fs::temp_directory_path() / L"lumo_appdata_Jiří_Šťastný";
};

TEST_F(AppDataFolder, IsTheUsersFolderAfterTheCurrentAndTheProgramsFolder)
{
    ASSERT_EQ(::_wputenv_s(L"APPDATA", root.c_str()), 0);
    const std::vector<fs::path> expected = {fs::current_path(), programFolder(), root / "lumo-tester"};
    EXPECT_EQ(defaultNameTableDirs(), expected);

    // Tables put there are found and read, whatever letters the path has.
    fs::create_directories(root / "lumo-tester");
    std::ofstream(root / "lumo-tester" / "DevTypes.txt") << "21=Termostat\n";
    const auto tables = LoadNameTables(defaultNameTableDirs());
    ASSERT_EQ(tables.devTypes.size(), 1u);
    EXPECT_EQ(tables.devTypes[0].name, "Termostat");

    // No APPDATA: no user's folder, and nothing in its place.
    ASSERT_EQ(::_wputenv_s(L"APPDATA", L""), 0);
    EXPECT_EQ(defaultNameTableDirs(), (std::vector<fs::path>{fs::current_path(), programFolder()}));
}

} // namespace
