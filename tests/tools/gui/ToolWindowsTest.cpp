/*
 * Tests the hex/dec translator and encrypt windows, first on their own and then through a
 * ToolsPanel wired to a LogPanel. The Window fixture puts every widget under one parent and shares
 * one ScriptedPrompter. The tests read that prompter's records and messages to see each box and
 * open dialog the code asked for. They cover field conversions, red marking of bad input,
 * selection hand-off from the shown log view, the float conversion box, cipher runs and errors,
 * code table loading and layout at the design sizes.
 */
#include "base/Clock.h"
#include "base/FileError.h"
#include "base/NameTables.h"
#include "controls/THexLine.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "support/ScriptedPrompter.h"
#include "tools/gui/TEncryptForm.h"
#include "tools/gui/THexDecForm.h"
#include "tools/gui/ToolsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace lumo::tools {
namespace {

// LUMO_TEST_DATA_DIR comes from the build. It holds the sample, missing and short code table files
// used below.
const std::string kDataDir = std::string(LUMO_TEST_DATA_DIR) + "/tools/";

// Invalid input is recognised only by the field's Base palette colour being pure red.
bool isRed(const QLineEdit* e) { return e->palette().color(QPalette::Base) == QColor(0xFF, 0x00, 0x00); }

TEST(HexDecForm, TypingConvertsIntoTheOtherFieldsOnly)
{
    THexDecForm form;
    QTest::keyClicks(form.HexEdit, "4142");
    // 0x41 and 0x42 are 65 and 66. Each decimal byte is followed by a space.
    EXPECT_EQ(form.DecEdit->text(), "65 66 ");
    EXPECT_EQ(form.TextEdit->text(), "AB");

    // Were the written fields' conversions to run, "0100" would turn the decimal field
    // into "1 0 ".
    form.DecEdit->clear();
    QTest::keyClicks(form.DecEdit, "256");
    EXPECT_EQ(form.DecEdit->text(), "256");
    // 256 does not fit one byte, so the hex field gets two bytes, 01 00.
    EXPECT_EQ(form.HexEdit->text(), "0100");
    EXPECT_EQ(form.TextEdit->text(), "??");

    form.TextEdit->clear();
    QTest::keyClicks(form.TextEdit, "Hi");
    // "Hi" is 0x48 0x69, or 72 105 in decimal.
    EXPECT_EQ(form.HexEdit->text(), "48 69 ");
    EXPECT_EQ(form.DecEdit->text(), "72 105 ");

    // A byte 00 from hex pairs goes into the text field as it is.
    form.HexEdit->setText("410042");
    // The explicit length 3 keeps the embedded null, which a plain C string would cut off.
    EXPECT_EQ(form.TextEdit->text(), QString::fromUtf8("A\0B", 3));
}

TEST(HexDecForm, InvalidInputTurnsOnlyItsFieldRed)
{
    THexDecForm form;
    form.HexEdit->setText("41");
    // "41G" is not valid hex. Only the hex field turns red, and the others keep the conversion of
    // "41".
    QTest::keyClicks(form.HexEdit, "G");
    EXPECT_TRUE(isRed(form.HexEdit));
    EXPECT_FALSE(isRed(form.DecEdit));
    EXPECT_EQ(form.DecEdit->text(), "65 ");
    EXPECT_EQ(form.TextEdit->text(), "A");

    QTest::keyClick(form.HexEdit, Qt::Key_Backspace);
    EXPECT_FALSE(isRed(form.HexEdit));

    // One more than the largest 64-bit unsigned value, so the decimal field turns red and the hex
    // field is left as it was.
    form.DecEdit->setText("18446744073709551616");
    EXPECT_TRUE(isRed(form.DecEdit));
    EXPECT_EQ(form.HexEdit->text(), "41");
    // Rewritten by a conversion from another field, the red field is valid again.
    form.TextEdit->setText("z");
    EXPECT_FALSE(isRed(form.DecEdit));
    // 'z' is 122.
    EXPECT_EQ(form.DecEdit->text(), "122 ");
}

// Stands in for the main window. It hands the log views, filter controls and tool actions to a
// LogPanel and a ToolsPanel built around them. Members are initialised in declaration order, so w
// must come first for the other widgets to take it as their parent.
struct Window {
    QWidget w;
    log::LogView* vypis = new log::LogView(&w);
    log::LogView* filtred = new log::LogView(&w);
    QCheckBox* filtr = new QCheckBox("Filtr", &w);
    QLineEdit* filtrEdit = new QLineEdit("Byte", &w);
    QAction* menuItem10 = new QAction("Hex/Dec translator", &w);
    QAction* bytyNaDouble = new QAction("Byty na Double", &w);
    QAction* sifrovaniItem = new QAction("Šifrování", &w);
    test::ScriptedPrompter prompter;
    base::VirtualClock clock;
    base::NameTables tables;
    // The two panels are assigned in the constructor body, after the prompter, clock and tables
    // they take by reference exist.
    log::LogPanel* logPanel;
    ToolsPanel* panel;
    THexDecForm* hexDec = new THexDecForm(&w);
    TEncryptForm* encrypt = new TEncryptForm(&w);

    Window()
    {
        log::LogPanelWidgets lw;
        lw.vypis = vypis;
        lw.filtred = filtred;
        lw.filtrCheckBox = filtr;
        lw.filtrEdit = filtrEdit;
        logPanel = new log::LogPanel(lw, prompter, clock, tables, &w);
        ToolsPanelWidgets tw;
        tw.menuItem10 = menuItem10;
        tw.bytyNaDouble = bytyNaDouble;
        tw.sifrovaniItem = sifrovaniItem;
        panel = new ToolsPanel(tw, prompter, *logPanel, &w);
        // Without these the panel's actions would have no windows to show.
        panel->setWindows(hexDec, encrypt);
    }

    // A line in the log, its characters [from, to) selected in the shown view.
    void selectInLog(const std::string& line, std::size_t from, std::size_t to)
    {
        logPanel->AppendLogLine(line);
        log::LogView* view = logPanel->shownView();
        std::size_t at = view->document().lineCount();
        // Searches from the newest line backwards for one beginning with the appended text. The
        // selection lands on that line even if other lines follow it. at stays one past the match.
        while (at > 0 && !std::string_view(view->document().lineText(at - 1)).starts_with(line))
            --at;
        // A fatal assertion in a helper returns only from the helper, not from the test.
        ASSERT_GT(at, 0u) << line;
        view->setSelection({at - 1, from}, {at - 1, to});
    }
};

TEST(ToolsPanel, TranslatorTakesTheShownLogsSelection)
{
    Window t;
    t.selectInLog("Byte 01 41 42 FF", 8, 13); // "41 42"
    t.menuItem10->trigger();
    EXPECT_TRUE(t.hexDec->isVisible());
    EXPECT_EQ(t.hexDec->HexEdit->text(), "41 42");
    EXPECT_EQ(t.hexDec->TextEdit->text(), "AB");

    // The same selection again runs the conversion after typing elsewhere.
    t.hexDec->DecEdit->setText("67");
    t.menuItem10->trigger();
    EXPECT_EQ(t.hexDec->DecEdit->text(), "65 66 ");

    // With "Filtr" ticked the filtered view's selection counts; nothing selected
    // leaves the field alone.
    t.filtr->setChecked(true);
    t.filtred->clearSelection();
    t.menuItem10->trigger();
    EXPECT_EQ(t.hexDec->HexEdit->text(), "41 42");
    // With the filter text "Byte", the new line shows in the filtered view, where columns [8, 10)
    // are "43".
    t.selectInLog("Byte 01 43", 8, 10);
    t.menuItem10->trigger();
    EXPECT_EQ(t.hexDec->HexEdit->text(), "43");
}

TEST(ToolsPanel, FloatOfTheSelectionInABox)
{
    Window t;
    // Columns [7, 18) are "41 20 00 00", four bytes. Both results come back together in one
    // Information box.
    t.selectInLog("Double 41 20 00 00 12", 7, 18);
    t.bytyNaDouble->trigger();
    // Three bytes give the error for a short selection.
    t.selectInLog("x 41 20 00", 2, 10);
    t.bytyNaDouble->trigger();
    // Four bytes, but "4X" is not hex, which gives the generic error.
    t.selectInLog("x 4X 20 00 00", 2, 13);
    t.bytyNaDouble->trigger();

    ASSERT_EQ(t.prompter.records.size(), 3u);
    const auto& result = t.prompter.records[0];
    EXPECT_EQ(result.kind, base::PromptKind::Information);
    EXPECT_EQ(result.buttons, base::PromptButtons::Ok);
    EXPECT_EQ(result.caption, "Výsledek převodu");
    EXPECT_EQ(result.text, "Normální =  1.1570521419930015E-041\r\nPřevrácený = 10.00");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(t.prompter.records[i].kind, base::PromptKind::Error);
        EXPECT_EQ(t.prompter.records[i].buttons, base::PromptButtons::Ok);
    }
    EXPECT_EQ(t.prompter.records[1].text, "Krátký výběr");
    EXPECT_EQ(t.prompter.records[2].text, "Chyba");
}

TEST(EncryptForm, RunsTheCipherAndReportsErrorsWithoutTouchingTheOutput)
{
    Window t;
    t.sifrovaniItem->trigger();
    EXPECT_TRUE(t.encrypt->isVisible());
    TEncryptForm& f = *t.encrypt;
    // The defaults are three passes and encrypting.
    EXPECT_EQ(f.PruchodEdit->value(), 3);
    EXPECT_TRUE(f.SifrovatRB->isChecked());

    f.KlicEdit->setText("A5 00 00 00 00 00 00 00");
    f.VstupEdit->setText("3C");
    f.PruchodEdit->setValue(1);
    // The queued file name answers the open dialog. That dialog also leaves a record, which is why
    // three are counted below.
    t.prompter.files.push_back(kDataDir + "sample.CodeTable");
    f.TabulkaBtnClick();
    QTest::mouseClick(f.ProvestBtn, Qt::LeftButton);
    // One pass with this key and table turns 3C into A8, and decrypting A8 returns 3C.
    EXPECT_EQ(f.VystupData->Text(), QByteArray("\xA8"));

    f.DesifrovatRB->setChecked(true);
    f.VstupEdit->setText("A8");
    QTest::mouseClick(f.ProvestBtn, Qt::LeftButton);
    EXPECT_EQ(f.VystupData->Text(), QByteArray("\x3C"));

    // An odd number of hex characters is rejected before the key is checked.
    f.VstupEdit->setText("ABC");
    QTest::mouseClick(f.ProvestBtn, Qt::LeftButton);
    f.VstupEdit->setText("3C");
    // The key now ends in a lone digit, so it no longer has eight hex pairs.
    f.KlicEdit->setText("A5 00 00 00 00 00 00 0");
    QTest::mouseClick(f.ProvestBtn, Qt::LeftButton);
    EXPECT_EQ(f.VystupData->Text(), QByteArray("\x3C")); // unchanged
    ASSERT_EQ(t.prompter.records.size(), 3u);            // the open dialog, two errors
    EXPECT_EQ(t.prompter.records[1].text, "Chybná délka dat (není sudý počet znaků)");
    EXPECT_EQ(t.prompter.records[2].text, "Klíč musí být 8 hexadecimálních čísel");
    EXPECT_EQ(t.prompter.records[2].kind, base::PromptKind::Error);
    // The key error uses an Abort button, unlike the Ok-only float boxes.
    EXPECT_EQ(t.prompter.records[2].buttons, base::PromptButtons::Abort);

    // Empty data: empty output.
    f.KlicEdit->setText("A500000000000000");
    // Whitespace-only input counts as empty data.
    f.VstupEdit->setText("  ");
    QTest::mouseClick(f.ProvestBtn, Qt::LeftButton);
    EXPECT_TRUE(f.VystupData->Text().isEmpty());
}

TEST(EncryptForm, CodeTableFileChosenInTheDialog)
{
    test::ScriptedPrompter prompter;
    TEncryptForm f;
    f.setPrompter(&prompter);
    EXPECT_EQ(f.codeTable(), CodeTable{}); // all zero before a table is loaded
    // ... which the window says beside the result, lest its output pass for encrypted.
    EXPECT_EQ(f.TabulkaLabel->text().toStdString(), kNoTableText);
    EXPECT_FALSE(f.TabulkaLabel->isHidden());

    prompter.files.push_back(kDataDir + "sample.CodeTable");
    f.TabulkaBtnClick();
    EXPECT_EQ(f.TabulkaLabel->text(), QStringLiteral("Šifrovací tabulka: sample.CodeTable"));
    ASSERT_EQ(prompter.records.size(), 1u);
    // The first record is the open dialog, with the filter string as its text.
    EXPECT_EQ(prompter.records[0].what, "open");
    EXPECT_EQ(prompter.records[0].text, "Šifrovací tabulka|*.CodeTable");
    const CodeTable sample = f.codeTable();
    EXPECT_EQ(sample[0], 0x59);

    // Cancelled, or a name that does not exist: nothing happens.
    f.TabulkaBtnClick();
    prompter.files.push_back(kDataDir + "missing.CodeTable");
    f.TabulkaBtnClick();
    // A short file is a file error for the program's error box; the table stays.
    prompter.files.push_back(kDataDir + "short.CodeTable");
    // The FileError propagates out of the click handler without a message box. The previously
    // loaded table is kept.
    EXPECT_THROW(f.TabulkaBtnClick(), base::FileError);
    EXPECT_EQ(f.codeTable(), sample);
    EXPECT_EQ(prompter.messages().size(), 0u);
}

// Both windows at their design sizes: every control inside the client area, and a
// picture of each for looking at (build/shots).
TEST(ToolWindows, ControlsFitTheDesignSize)
{
    Window t;
    t.hexDec->HexEdit->setText("41 42 4C 55 4D 4F");
    // "12x" leaves the decimal field red for the picture.
    t.hexDec->DecEdit->setText("12x");
    t.encrypt->KlicEdit->setText("01 23 45 67 89 AB CD EF");
    t.encrypt->VstupEdit->setText("4C 75 6D 6F 00 01 C4 8D FF 7E");
    t.encrypt->DesifrovatRB->setChecked(true);
    // The explicit length keeps the embedded 00 byte in the output data.
    t.encrypt->VystupData->SetText(QByteArray("Lumo\x00\x01\xC4\x8D\xFF~", 10));
    QDir().mkpath(QStringLiteral(LUMO_BINARY_DIR) + "/shots");
    for (QWidget* window : {static_cast<QWidget*>(t.hexDec), static_cast<QWidget*>(t.encrypt)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QRect client = window->rect();
        for (QWidget* child : window->findChildren<QWidget*>()) {
            // Only direct visible children are checked. The geometry of deeper widgets is relative
            // to their own parent, not to the window.
            if (!child->isVisible() || child->parentWidget() != window)
                continue;
            EXPECT_TRUE(client.contains(child->geometry())) << child->objectName().toStdString();
        }
        window->grab().save(QStringLiteral(LUMO_BINARY_DIR) + "/shots/" + window->objectName() + ".png");
    }
    EXPECT_EQ(t.hexDec->size(), QSize(552, 254));
    EXPECT_EQ(t.encrypt->size(), QSize(901, 311));
    const QWidget* text = t.encrypt->VystupData->textLine();
    // The bottom of the output's text line, mapped into the encrypt window's coordinates, must not
    // pass its height of 311.
    EXPECT_LE(text->mapTo(t.encrypt, QPoint(0, text->height())).y(), 311);
}

} // namespace
} // namespace lumo::tools
