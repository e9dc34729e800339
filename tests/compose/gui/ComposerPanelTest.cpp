/*
 * Drives the main window's message composer through its widgets, with a simulated driver and
 * device behind it and a scripted selection dialog in place of the modal one. The fixture moves
 * the driver into the window's backend but keeps raw pointers to it and its device, so tests can
 * read what was sent. Tests pick a kind in PrikazLB, type into or click row 1 of the VstupSG grid,
 * then check the grid's header row, the encoded text in PoslanoComboBox, the good and bad images
 * and the bytes the device received.
 */
#include "sim/SimulatedConfigurator.h"
#include "sim/SimulatedDriver.h"

#include "app/gui/TMainForm.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "compose/gui/ComposerPanel.h"
#include "compose/gui/TSelectForm.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using lumo::app::TMainForm;
using Bytes = std::vector<std::uint8_t>;

// The selection dialog with a user who selects an item by name and presses OK (or
// "Storno" when the name is not listed), without running the dialog.
class ScriptedSelectForm final : public lumo::compose::TSelectForm {
public:
    // Records every listed name in shown and selects the rows equal to choice. It then clicks OK
    // if selectedIndex() finds a selection and Storno otherwise, so the form's own button handling
    // sets result(). It returns 1 only for an accepted dialog.
    int execModal() override
    {
        shown.clear();
        for (int i = 0; i < ListBox1->count(); ++i) {
            shown.push_back(ListBox1->item(i)->text().toStdString());
            if (shown.back() == choice)
                ListBox1->item(i)->setSelected(true);
        }
        (selectedIndex() >= 0 ? BitBtn1 : BitBtn2)->click();
        return result() == QDialog::Accepted ? 1 : 0;
    }
    std::string choice;
    std::vector<std::string> shown;
};

// The main window over a simulated configurator, with its name tables from the test's
// own folder of made-up samples.
class ComposerWindowTest : public ::testing::Test {
public:
    ComposerWindowTest()
    {
        // addDevice runs before the move, so driver and device both point into the object the form
        // then owns.
        auto owned = std::make_unique<lumo::sim::SimulatedDriver>(clock);
        driver = owned.get();
        device = &driver->addDevice();
        lumo::backend::DriverBackend backend;
        backend.driver = std::move(owned);
        form.setDriverBackend(std::move(backend));
        lumo::app::OtherWindows windows;
        windows.selectForm = &select;
        form.setOtherWindows(windows);
        prompter.runModals = true;
    }

    static std::vector<std::filesystem::path> tableDirs()
    {
        return {std::filesystem::path(LUMO_SOURCE_DIR) / "data"};
    }
    void chooseKind(const char* kind)
    {
        // ASSERT_EQ here returns only from this helper, with a fatal failure, when the exact-match
        // lookup finds no item or more than one.
        const auto items = form.PrikazLB->findItems(kind, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        form.PrikazLB->setCurrentItem(items.front());
        // The click signal is emitted by hand so the window's click handling runs as well as the
        // selection change.
        emit form.PrikazLB->itemClicked(items.front());
    }
    // What the grid shows in a row, cells joined by "|".
    std::string row(int r) const
    {
        std::string out;
        for (int c = 0; c < form.VstupSG->columnCount(); ++c) {
            if (c > 0)
                out += '|';
            // A cell with no item adds nothing, so an empty cell shows as two adjacent separators,
            // as in "Long||FE".
            if (const QTableWidgetItem* item = form.VstupSG->item(r, c))
                out += item->text().toStdString();
        }
        return out;
    }
    // The user types text into a value cell and leaves it.
    void type(int column, const char* text) { form.VstupSG->item(1, column)->setText(QString::fromUtf8(text)); }
    // Clicking a cell that holds a pick list opens the selection dialog from this signal.
    void click(int column) { emit form.VstupSG->cellClicked(1, column); }
    std::string comboText() const { return form.PoslanoComboBox->currentText().toStdString(); }

    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    TMainForm form{prompter, clock, tableDirs()};
    ScriptedSelectForm select;
    lumo::sim::SimulatedDriver* driver = nullptr;
    lumo::sim::SimulatedConfigurator* device = nullptr;
};

TEST_F(ComposerWindowTest, TheGridMirrorsTheComposerAsKindsAreChosenAndCellsTyped)
{
    EXPECT_TRUE(form.GoodImage->isHidden());
    EXPECT_FALSE(form.BadImage->isHidden());

    chooseKind("Long");
    EXPECT_EQ(row(0), "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC");
    EXPECT_EQ(row(1), "Long||FE|B||0|0|0");
    EXPECT_EQ(comboText(), "PoslanoComboBox"); // choosing a kind does not encode

    type(1, "5");
    type(4, "0");
    // DEC() takes a decimal value: 439041101 is 0x1A2B3C4D, shown in the cell in hex and encoded
    // low byte first as 4D3C2B1A.
    type(6, "DEC(439041101)");
    EXPECT_EQ(row(1), "Long|5|FE|B|0|0|1A2B3C4D|E9");
    EXPECT_EQ(comboText(), "0D 05 FE 0B 00 00 4D3C2B1A E9");
    EXPECT_TRUE(form.BadImage->isHidden());
    EXPECT_FALSE(form.GoodImage->isHidden());

    type(5, "xyz");
    EXPECT_EQ(comboText(), "0D 05 FE 0B 00 ?? 4D3C2B1A E9");
    EXPECT_FALSE(form.BadImage->isHidden());

    // The keys move through the list as well; cells a kind does not set stay.
    form.PrikazLB->setCurrentRow(3); // Array
    EXPECT_EQ(row(0), "Typ|Komu|Odkud|Delka|UID|Delka|CRC");
    // Delka 2 inserts one column per data byte, D0 and D1, before CRC, which grows the grid from 7
    // to 9 columns.
    type(5, "2");
    EXPECT_EQ(row(0), "Typ|Komu|Odkud|Delka|UID|Delka|D0|D1|CRC");
    EXPECT_EQ(form.VstupSG->columnCount(), 9);
    type(6, "\"Hi\"");
    // Cutting at the last separator leaves the CRC cell out of the comparison; the quoted text
    // fills the data cells one character each.
    EXPECT_EQ(row(1).substr(0, row(1).rfind('|')), "Array|5|FE|09|0|2|'H'|'i'");
}

// Typing through the grid's own editor: the edit is committed, the grid re-shaped under
// it, and the editor closes.
TEST_F(ComposerWindowTest, EditsCommittedByTheGridsEditorReshapeIt)
{
    form.show();
    chooseKind("Array");
    // Each value goes into Array's Delka cell through the grid's real editor and is committed with
    // Return: 3 gives 7 + 3 columns, F9 leaves 10, and 0 returns to the bare 7.
    for (auto [typed, columns] : {std::pair{"3", 10}, {"F9", 10}, {"0", 7}}) {
        form.VstupSG->setCurrentCell(1, 5);
        form.VstupSG->editItem(form.VstupSG->item(1, 5));
        auto* editor = form.VstupSG->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();
        EXPECT_EQ(form.VstupSG->columnCount(), columns) << typed;
    }
    EXPECT_EQ(row(0), "Typ|Komu|Odkud|Delka|UID|Delka|CRC");
    EXPECT_EQ(form.VstupSG->item(1, 5)->text(), "0");
    // The closed editor is only scheduled for deletion, so deferred deletes are flushed before
    // checking that no QLineEdit is left.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.VstupSG->findChild<QLineEdit*>(), nullptr);
}

TEST_F(ComposerWindowTest, PickListsShowInTheSelectionDialog)
{
    chooseKind("Config");
    select.choice = "cfgWriteEE";
    // Clicking column 5 of Config lists 51 names; choosing cfgWriteEE reshapes the grid to 18
    // columns with Delka set to 12.
    click(5);
    EXPECT_EQ(select.shown.size(), 51u);
    EXPECT_EQ(form.VstupSG->columnCount(), 18);
    EXPECT_EQ(form.VstupSG->item(1, 3)->text(), "12");
    EXPECT_EQ(form.VstupSG->item(0, 8)->text(), "Délka");

    select.choice = "cfgID";
    click(5);
    select.choice = "Reléový modul RM-8";
    // The cell keeps the chosen label as it is, while the combo holds the encoded message.
    click(6);
    EXPECT_EQ(form.VstupSG->item(1, 6)->text(), "Reléový modul RM-8");
    EXPECT_EQ(comboText(), "01 00 FE 09 00 0A 0021 33");

    // Storno keeps the choice and still encodes.
    select.choice = "";
    type(1, "42");
    click(5);
    EXPECT_EQ(form.VstupSG->item(1, 5)->text(), "cfgID");
    // Only Komu and the last byte differ from the message above, so a changed Komu is encoded
    // again even though the dialog was cancelled.
    EXPECT_EQ(comboText(), "01 42 FE 09 00 0A 0021 75");
}

TEST_F(ComposerWindowTest, VysliSendsTheTextAndKeepsItInTheList)
{
    chooseKind("Config");
    type(1, "42");
    ASSERT_EQ(comboText(), "01 42 FE 07 00 09 51");
    form.VysliButton->click();
    // The same text sent twice reaches the device twice but is listed only once.
    form.VysliButton->click();
    EXPECT_EQ(device->sentMessages(),
              (std::vector<Bytes>{{0x01, 0x42, 0xFE, 0x07, 0x00, 0x09, 0x51}, {0x01, 0x42, 0xFE, 0x07, 0x00, 0x09, 0x51}}));
    ASSERT_EQ(form.PoslanoComboBox->count(), 1);
    EXPECT_EQ(form.PoslanoComboBox->itemText(0), "01 42 FE 07 00 09 51");

    // The label before the colon stays in the list entry; only the bytes after it reach the
    // device.
    form.PoslanoComboBox->setEditText("Ping:01 42 FE 08 00 30 01 7A");
    form.VysliButton->click();
    EXPECT_EQ(form.PoslanoComboBox->count(), 2);
    EXPECT_EQ(comboText(), "Ping:01 42 FE 08 00 30 01 7A");
    EXPECT_EQ(device->sentMessages().back(), (Bytes{0x01, 0x42, 0xFE, 0x08, 0x00, 0x30, 0x01, 0x7A}));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(ComposerWindowTest, CopyBackAndRepeatCount)
{
    form.PoslanoComboBox->setEditText("0D 05 FE 0B 00 01 4D 3C 2B 1A EA");
    // The combo text is parsed back into the grid, with Long chosen and the cells showing
    // two-digit hex as the text gave them.
    form.CopyBackBtn->click();
    EXPECT_EQ(row(0), "Typ|Komu|Odkud|Delka|UID|LongID|Value|CRC");
    EXPECT_EQ(row(1), "Long|05|FE|0B|00|01|1A2B3C4D|EA");
    EXPECT_EQ(comboText(), "0D 05 FE 0B 00 01 4D 3C 2B 1A EA");

    // The count is taken from the prompter's queued input, shows in the menu text, and appears in
    // byte 2 of the next host packet.
    prompter.inputs.push_back("12");
    form.MenuOpakovat->trigger();
    EXPECT_EQ(form.MenuOpakovat->text(), "&Opakovat = 12");
    form.VysliButton->click();
    EXPECT_EQ(device->hostPackets().back()[2], 12);
}

TEST(SelectForm, ChoiceCountsOnlyWithOkAndASelection)
{
    lumo::compose::TSelectForm form;
    EXPECT_EQ(form.windowTitle(), "Výběr funkce");
    EXPECT_EQ(form.BitBtn1->text(), "&OK");
    EXPECT_EQ(form.BitBtn2->text(), "Storno");
    EXPECT_TRUE(form.BitBtn1->isDefault());
    form.setItems({"a", "b", "c"});
    EXPECT_EQ(form.ListBox1->count(), 3);
    EXPECT_EQ(form.selectedIndex(), -1);
    form.ListBox1->item(1)->setSelected(true);
    EXPECT_EQ(form.selectedIndex(), 1);
    // result() follows the last button pressed, whatever is selected, and setItems drops any
    // earlier selection.
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.BitBtn1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.setItems({"x"});
    EXPECT_EQ(form.selectedIndex(), -1);
}

// With LUMO_GRAB_DIR set, the window with every kind and the selection dialog as PNGs.
TEST_F(ComposerWindowTest, GrabsEveryKind)
{
    const char* dir = std::getenv("LUMO_GRAB_DIR");
    if (!dir)
        GTEST_SKIP() << "set LUMO_GRAB_DIR to look at the window";
    form.show();
    for (int i = 0; i < form.PrikazLB->count(); ++i) {
        const std::string name = form.PrikazLB->item(i)->text().toStdString();
        chooseKind(name.c_str());
        click(1);
        form.grab().save(QString::fromStdString(std::string(dir) + "/window_" + name + ".png"));
    }
    chooseKind("Config");
    select.choice = "cfgWriteEE";
    click(5);
    type(9, "F(1.5)");
    form.grab().save(QString::fromStdString(std::string(dir) + "/window_cfgWriteEE.png"));
    chooseKind("Extended");
    type(1, "35");
    select.choice = "Zápis parametru";
    click(5);
    type(7, "258");
    form.grab().save(QString::fromStdString(std::string(dir) + "/window_ExtendedEntry.png"));
    select.setItems({"cfgFailed", "cfgInitConfig", "cfgStopConfig"});
    select.show();
    select.grab().save(QString::fromStdString(std::string(dir) + "/select.png"));
}

} // namespace
