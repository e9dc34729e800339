/*
 * Tests LogPanel as it drives a window of real widgets. The Window fixture builds two LogViews,
 * the check boxes, the filter edit, the actions and a timer, hands them to LogPanel through
 * LogPanelWidgets, and feeds received bus messages given as hex. A scripted prompter stands in for
 * file and message dialogs, and a virtual clock gives the time lines. The tests cover which check
 * boxes decide the written lines, how the filter rebuilds and swaps the two views, saving as HTML,
 * copying the whole log with Ctrl+C, moving the caret to the end, the find bar following the shown
 * view, and the follow and clear menu commands.
 */
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "link/gui/QtReceiveTimer.h"
#include "log/gui/LogFindBar.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace lumo;
using namespace lumo::log;

namespace {

// w is declared first, so it is built before the members that take &w as their parent.
struct Window {
    QWidget w;
    LogView* vypis = new LogView(&w);
    LogView* filtred = new LogView(&w);
    QCheckBox* filtr = new QCheckBox("Filtr", &w);
    QLineEdit* filtrEdit = new QLineEdit("FiltrEdit", &w);
    QPushButton* smazat = new QPushButton("Smazat", &w);
    QCheckBox* casy = new QCheckBox("Časy", &w);
    QCheckBox* potvrzeni = new QCheckBox("Potvrzení", &w);
    QAction* save = new QAction("Uložit", &w);
    QTimer* timer1 = new QTimer(&w);
    LogFindBar* findBar = new LogFindBar(&w);
    QAction* find = new QAction("Hledat…", &w);
    QAction* findNext = new QAction("Hledat další", &w);
    QAction* findPrevious = new QAction("Hledat předchozí", &w);
    QAction* filterAction = new QAction("Filtr", &w);
    QAction* clear = new QAction("Smazat", &w);
    QAction* follow = new QAction("Sledovat konec", &w);
    test::ScriptedPrompter prompter;
    base::VirtualClock clock;
    base::NameTables tables;
    LogPanel* panel;

    Window()
    {
        vypis->setObjectName("Vypis");
        filtred->setObjectName("Filtred");
        LogPanelWidgets widgets;
        widgets.vypis = vypis;
        widgets.filtred = filtred;
        widgets.filtrCheckBox = filtr;
        widgets.filtrEdit = filtrEdit;
        widgets.smazatButton = smazat;
        widgets.casyCheckBox = casy;
        widgets.potvrzeniCheckBox = potvrzeni;
        widgets.saveAction = save;
        // LogPanel gets a wrapper around timer1; the tests start and query timer1 itself.
        widgets.timer1 = new link::QtReceiveTimer(timer1);
        widgets.findBar = findBar;
        widgets.findAction = find;
        widgets.findNextAction = findNext;
        widgets.findPreviousAction = findPrevious;
        widgets.filterAction = filterAction;
        widgets.clearAction = clear;
        widgets.followAction = follow;
        // The bar starts hidden; the find action and F3 are what show it.
        findBar->hide();
        panel = new LogPanel(widgets, prompter, clock, tables, &w);
        // The panel marks damaged messages; these cases use made-up check bytes to test
        // what it does with lines, and compare the lines as the renderer writes them.
        panel->writer().renderer().setMarkDamaged(false);
        vypis->setFrameInterval(0);
        filtred->setFrameInterval(0);
        // The timer is only set up here; FilterRebuildsAndSwitchesTheViews starts it itself.
        timer1->setInterval(50);
    }
    // hex is a space-separated message and must parse; it reaches the panel as a received message
    // with no hardware time delta.
    void message(const char* hex)
    {
        const auto b = base::parseHexBytes(hex).value();
        panel->LogBusMessage(b.data(), b.size(), kNoHwDelta);
    }
};

// The view's document has an empty last line after the last written line, and it is copied too;
// that is why the expected lists end in "".
std::vector<std::string> lines(const LogView* v)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v->document().lineCount(); ++i)
        out.emplace_back(v->document().lineText(i));
    return out;
}

using Lines = std::vector<std::string>;

// Binary mode keeps the "\r\n" that the saved HTML is checked for.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(LogPanel, CheckBoxesDecideWhatIsWritten)
{
    Window win;
    // An Accept message (first byte 02) writes nothing while Potvrzení is unticked.
    win.message("02 FE 01 08 00 05 06 AA");
    EXPECT_EQ(win.vypis->document().lineCount(), 0u);
    win.potvrzeni->setChecked(true);
    win.casy->setChecked(true);
    win.message("02 FE 01 08 00 05 06 AA");
    win.panel->AppendLogLine("Reset");
    const Lines l = lines(win.vypis);
    // Four lines: the time line, the message, "Reset", and the empty last line.
    ASSERT_EQ(l.size(), 4u);
    // The virtual clock never moves here, so the time line shows a delta of 0.
    EXPECT_TRUE(l[0].starts_with("t=") && l[0].ends_with(" SWDelta=0")) << l[0];
    EXPECT_EQ(l[1], "Accept Komu=FE Odkud=01 Delka=08 UID=00 Type=05 Value=06 CRC=AA ");
    EXPECT_EQ(l[2], "Reset");
}

TEST(LogPanel, FilterRebuildsAndSwitchesTheViews)
{
    Window win;
    EXPECT_FALSE(win.vypis->isHidden());
    EXPECT_TRUE(win.filtred->isHidden());
    win.filtrEdit->setText("Komu=05");
    // The second byte is Komu, so the first and third messages match "Komu=05".
    win.message("01 05 01 07 00 02 5A");
    win.message("01 06 01 07 00 02 5A");
    win.message("07 05 01 07 00 07 5A");
    win.timer1->start();

    // Ticking rebuilds the filtered view from the log with the current filter text, swaps which
    // view is hidden, and leaves the timer running.
    win.filtr->setChecked(true);
    EXPECT_TRUE(win.vypis->isHidden());
    EXPECT_FALSE(win.filtred->isHidden());
    EXPECT_TRUE(win.timer1->isActive());
    EXPECT_EQ(lines(win.filtred), (Lines{"Config Komu=05 Odkud=01 Delka=07 UID=00 StopConfig CRC=5A ",
                                         "ConfigAnswer Komu=05 Odkud=01 Delka=07 UID=00 OK CRC=5A ", ""}));
    // Live lines that match go to both views; a new filter text only acts from now on.
    win.filtrEdit->setText("Komu=06");
    win.message("01 06 01 07 00 09 5A");
    // Three lines (two matches plus the empty last) become four, because the new message matches
    // the new text.
    EXPECT_EQ(win.filtred->document().lineCount(), 4u);
    EXPECT_EQ(win.vypis->document().lineCount(), 5u);

    // Clear empties only the (hidden) log view.
    win.smazat->click();
    EXPECT_EQ(win.vypis->document().lineCount(), 0u);
    EXPECT_EQ(win.filtred->document().lineCount(), 4u);
    EXPECT_TRUE(win.timer1->isActive());

    // Unticking swaps the views back and stops writing to the filtered one.
    win.filtr->setChecked(false);
    EXPECT_FALSE(win.vypis->isHidden());
    EXPECT_TRUE(win.filtred->isHidden());
    win.message("01 06 01 07 00 02 5A");
    EXPECT_EQ(win.filtred->document().lineCount(), 4u); // not written while unticked
}

TEST(LogPanel, SavesTheShownViewAsHtml)
{
    Window win;
    win.message("01 FE 01 0B 00 03 10 00 01 7F 9E");
    win.message("0A FE 01 07 00 C8 5A");
    // The process id keeps the folders of test runs running at once apart.
    const auto dir = std::filesystem::temp_directory_path() / ("lumo_log_panel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // The path has no extension; the panel adds ".html", which is why log.html is read back.
    win.prompter.files.push_back((dir / "log").string());
    win.save->trigger();
    ASSERT_EQ(win.prompter.records.size(), 1u);
    EXPECT_EQ(win.prompter.records[0].what, "save");
    EXPECT_EQ(win.prompter.records[0].text, "HTML soubory|*.html");
    const std::string html = readFile((dir / "log.html").string());
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\r\n"));
    EXPECT_NE(html.find("<font color=\"#FF0000\"><b>WriteEE </b></font>"), std::string::npos);
    EXPECT_NE(html.find("Time=200ms"), std::string::npos);

    // With the filter on, the filtered view is what gets saved.
    win.filtrEdit->setText("Wait");
    win.filtr->setChecked(true);
    win.prompter.files.push_back((dir / "filtered.html").string());
    win.save->trigger();
    const std::string filtered = readFile((dir / "filtered.html").string());
    EXPECT_EQ(filtered.find("WriteEE"), std::string::npos);
    EXPECT_NE(filtered.find("Time=200ms"), std::string::npos);

    // Cancelled: nothing; a file that cannot be written: an error box.
    win.save->trigger();
    win.prompter.files.push_back((dir / "missing" / "x.html").string());
    // The folder "missing" does not exist, so writing fails and one message names the path.
    win.save->trigger();
    ASSERT_EQ(win.prompter.messages().size(), 1u);
    EXPECT_NE(win.prompter.messages()[0].find("missing"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(LogPanel, CtrlCCopiesTheWholeColouredLog)
{
    Window win;
    win.message("0A FE 01 07 00 C8 5A");
    win.panel->AppendLogLine("Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05");
    QGuiApplication::clipboard()->clear();
    // Ctrl+Shift+C is not the copy key: no HTML reaches the clipboard.
    QTest::keyClick(win.vypis, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* none = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!none || !none->hasHtml());

    // With no selection, Ctrl+C puts the whole log on the clipboard as HTML and as plain text.
    // Every line ends in "\n", and a message line keeps its trailing space.
    QTest::keyClick(win.vypis, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m->hasHtml());
    EXPECT_TRUE(m->html().startsWith("<!--StartFragment--><pre><code>"));
    EXPECT_TRUE(m->html().contains(QString::fromUtf8("<font color=\"#008000\"><i>Kolize: Místo=01")));
    EXPECT_EQ(m->text(), QString::fromUtf8("Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A \n"
                                           "Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05\n"));

    // With a selection the view's own copy runs after it, as for any copy key.
    win.vypis->setSelection({0, 0}, {0, 4});
    // The panel's copy of the whole log runs first; the view's copy of the selection then replaces
    // the plain text with "Wait".
    QTest::keyClick(win.vypis, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Wait");
}

TEST(LogPanel, CaretMovesToTheEndOnRequest)
{
    Window win;
    win.message("0A FE 01 07 00 C8 5A");
    win.message("0A FE 01 07 00 C8 5A");
    // Lines arriving do not move the caret; ScrollToEnd puts it on the empty line after the two
    // messages.
    EXPECT_EQ(win.vypis->caret(), (TextPos{0, 0}));
    win.panel->ScrollToEnd();
    EXPECT_EQ(win.vypis->caret(), (TextPos{2, 0}));
}

namespace {

std::string selected(const LogView* v) { return v->selectedText().toStdString(); }
// The match count is read from the bar's label, found by its object name.
QString countText(const Window& win) { return win.findBar->findChild<QLabel*>("HledatPocetLabel")->text(); }

} // namespace

TEST(LogPanel, FindBarSearchesTheShownView)
{
    Window win;
    for (const char* line : {"Reset", "Kolize: Místo=21", "Reset", "Buffer full"})
        win.panel->AppendLogLine(line);
    win.find->trigger();
    ASSERT_FALSE(win.findBar->isHidden());

    // Typed: the first match from the caret is selected; without letter case.
    QTest::keyClicks(win.findBar->edit(), "res");
    EXPECT_EQ(win.vypis->caret(), (TextPos{0, 3}));
    EXPECT_EQ(selected(win.vypis), "Res");
    QTest::keyClicks(win.findBar->edit(), "et");
    EXPECT_EQ(selected(win.vypis), "Reset");
    EXPECT_EQ(win.vypis->caret(), (TextPos{0, 5}));
    EXPECT_EQ(countText(win), "1 z 2");
    EXPECT_FALSE(win.vypis->following()); // a match shown is not taken away by the next message

    // Return goes to the next match and Shift+Return to the previous; F3 and Shift+F3 do the same,
    // and all of them wrap past either end.
    QTest::keyClick(win.findBar->edit(), Qt::Key_Return);
    EXPECT_EQ(win.vypis->caret(), (TextPos{2, 5}));
    EXPECT_EQ(countText(win), "2 z 2");
    win.findNext->trigger(); // wraps round
    EXPECT_EQ(win.vypis->caret(), (TextPos{0, 5}));
    win.findPrevious->trigger();
    EXPECT_EQ(win.vypis->caret(), (TextPos{2, 5}));
    QTest::keyClick(win.findBar->edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(win.vypis->caret(), (TextPos{0, 5}));

    // New lines are searched as they come.
    win.panel->AppendLogLine("Reset");
    // Appended lines are searched once events are processed: three matches, and the count keeps
    // the current one first.
    QApplication::processEvents();
    EXPECT_EQ(win.vypis->search().count(), 3u);
    EXPECT_EQ(countText(win), "1 z 3");

    // With letter case on, "reset" no longer matches "Reset".
    win.findBar->findChild<QCheckBox*>("HledatVelikostCheckBox")->setChecked(true);
    EXPECT_EQ(countText(win), "Nenalezeno");
    win.findBar->edit()->setText("Místo=21");
    EXPECT_EQ(countText(win), "1 z 1");
    EXPECT_EQ(selected(win.vypis), "Místo=21");

    // The filter shows the other view: the search moves there.
    win.findBar->edit()->setText("Reset");
    win.filtrEdit->setText("Reset");
    // Filtering moves the search to the filtered view and empties the log view's matches. The
    // label shows a bare count ("3 shody") until findNext selects a match.
    win.filterAction->trigger();
    ASSERT_TRUE(win.filtr->isChecked());
    EXPECT_EQ(win.filtred->search().count(), 3u);
    EXPECT_EQ(win.vypis->search().count(), 0u);
    EXPECT_EQ(countText(win), "3 shody");
    win.findNext->trigger();
    EXPECT_EQ(selected(win.filtred), "Reset");
    EXPECT_EQ(countText(win), "1 z 3");

    // Esc closes the bar and ends the highlighting.
    QTest::keyClick(win.findBar->edit(), Qt::Key_Escape);
    EXPECT_TRUE(win.findBar->isHidden());
    EXPECT_TRUE(win.filtred->search().pattern().empty());
    win.filterAction->trigger();
    EXPECT_FALSE(win.filtr->isChecked());

    // F3 with the bar closed opens it again with its text.
    win.findNext->trigger();
    EXPECT_FALSE(win.findBar->isHidden());
    EXPECT_EQ(win.vypis->search().count(), 3u);
}

TEST(LogPanel, MenuCommandsOfTheLog)
{
    Window win;
    win.message("0A FE 01 07 00 C8 5A");
    win.panel->ScrollToEnd();
    // ScrollToEnd also ticks "Sledovat konec".
    EXPECT_TRUE(win.follow->isChecked());
    win.vypis->setCaret({0, 0}); // not a pause: only the user's reading pauses
    // Page Up, as the reader's own move, pauses following and unticks the action; setCaret from
    // code does not.
    QTest::keyClick(win.vypis, Qt::Key_PageUp);
    EXPECT_FALSE(win.follow->isChecked());
    win.follow->trigger();
    EXPECT_TRUE(win.vypis->following());
    // Resuming puts the caret at the end, on the empty line after the one message.
    EXPECT_EQ(win.vypis->caret(), (TextPos{1, 0}));

    win.clear->trigger();
    EXPECT_EQ(win.vypis->document().lineCount(), 0u);
    // Ticking the Filtr box ticks the matching menu action too.
    win.filtr->setChecked(true);
    EXPECT_TRUE(win.filterAction->isChecked());
}
