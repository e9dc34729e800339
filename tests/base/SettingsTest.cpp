#include "base/Settings.h"

#include <gtest/gtest.h>

#include <deque>

using namespace lumo::base;

namespace {

// Answers file dialogs from a queue and keeps the requests as asked.
struct DialogPrompter final : Prompter {
    std::vector<FileDialogSpec> asked;
    std::deque<std::optional<std::string>> answers;

    PromptAnswer message(PromptKind, const std::string&, PromptButtons) override { return PromptAnswer::Ok; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const FileDialogSpec& r) override { return answer(r); }
    std::optional<std::string> saveFile(const FileDialogSpec& r) override { return answer(r); }
    int showModal(ModalDialog&) override { return 0; }

    std::optional<std::string> answer(const FileDialogSpec& r)
    {
        asked.push_back(r);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

FileDialogSpec dialog(const char* title, const char* filter = "Textové soubory|*.txt")
{
    FileDialogSpec d;
    d.title = title;
    d.filter = filter;
    return d;
}

} // namespace

TEST(Settings, TypedValuesFallBackWhenMissingOrUnreadable)
{
    MemorySettings s;
    EXPECT_TRUE(s.boolValue("a", true));
    EXPECT_EQ(s.intValue("n", 5), 5);
    EXPECT_TRUE(s.listValue("l").empty());
    s.setValue("a", "nevím");
    s.setValue("n", "7x");
    EXPECT_FALSE(s.boolValue("a", false));
    EXPECT_EQ(s.intValue("n", 5), 5);
    s.setBool("a", false);
    s.setInt("n", -12);
    EXPECT_FALSE(s.boolValue("a", true));
    EXPECT_EQ(s.intValue("n", 5), -12);
    // Lists keep their order; empty entries and entries with a line break are left out.
    s.setList("l", {"/a/b.txt", "", "x\ny", "c d.lumocap"});
    EXPECT_EQ(s.listValue("l"), (std::vector<std::string>{"/a/b.txt", "c d.lumocap"}));
}

TEST(Settings, RecentFilesNewestFirstEachOnceAtMostMax)
{
    std::vector<std::string> list;
    for (const char* p : {"a", "b", "c", "b", "d"})
        list = withRecent(list, p, 3);
    EXPECT_EQ(list, (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(folderOf("/home/a/site.lumocap"), "/home/a");
    EXPECT_EQ(folderOf("/site.lumocap"), "/");
    EXPECT_EQ(folderOf("C:\\data\\x.txt"), "C:\\data");
    EXPECT_EQ(folderOf("x.txt"), "");
}

// Each dialog opens where its own last file was chosen; a cancelled dialog changes
// nothing; a queued answer goes to the next dialog without showing it.
TEST(Settings, FileDialogsRememberTheirOwnFolders)
{
    DialogPrompter inner;
    MemorySettings settings;
    RememberingPrompter p(inner, settings);
    std::vector<std::string> chosen;
    p.setOnChosen([&](const FileDialogSpec& r, const std::string& path) { chosen.push_back(r.title + "=" + path); });

    inner.answers = {"/data/cmd/a.txt", "/logs/x.html", std::nullopt, "/data/cmd2/b.txt"};
    p.openFile(dialog("Načíst příkazy"));
    p.saveFile(dialog("", "HTML soubory|*.html"));
    p.openFile(dialog("Načíst příkazy"));
    p.saveFile(dialog("Uložit příkazy"));
    p.openFile(dialog("Načíst příkazy"));
    ASSERT_EQ(inner.asked.size(), 5u);
    EXPECT_EQ(inner.asked[0].initialName, "");
    EXPECT_EQ(inner.asked[1].initialName, "");
    EXPECT_EQ(inner.asked[2].initialName, "/data/cmd/");
    EXPECT_EQ(inner.asked[3].initialName, "");           // its own folder, not the other dialog's
    EXPECT_EQ(inner.asked[4].initialName, "/data/cmd/"); // the cancel kept it
    EXPECT_EQ(settings.value(RememberingPrompter::folderKey(dialog("", "HTML soubory|*.html"))), "/logs");

    // A proposed name goes into the folder; one with a folder of its own stays.
    auto named = dialog("Uložit příkazy");
    named.initialName = "prikazy.txt";
    inner.answers = {std::nullopt, std::nullopt};
    p.saveFile(named);
    named.initialName = "/jinde/prikazy.txt";
    p.saveFile(named);
    EXPECT_EQ(inner.asked[5].initialName, "/data/cmd2/prikazy.txt");
    EXPECT_EQ(inner.asked[6].initialName, "/jinde/prikazy.txt");

    p.answerNextWith("/recent/c.txt");
    EXPECT_EQ(p.openFile(dialog("Načíst příkazy")), "/recent/c.txt");
    EXPECT_EQ(inner.asked.size(), 7u);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Načíst příkazy=/data/cmd/a.txt", "=/logs/x.html",
                                                "Uložit příkazy=/data/cmd2/b.txt", "Načíst příkazy=/recent/c.txt"}));
}
