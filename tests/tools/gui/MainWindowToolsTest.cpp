/*
 * Starts the main window through the program's startup sequence with a virtual clock and a
 * scripted prompter. It then fires the three tool actions in turn and checks what reaches the
 * hex/dec window, the prompter's messages and the encrypt window.
 */
#include "app/gui/StartupSequence.h"
#include "app/gui/TMainForm.h"
#include "base/Clock.h"
#include "controls/THexLine.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "support/ScriptedPrompter.h"
#include "tools/gui/TEncryptForm.h"
#include "tools/gui/THexDecForm.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace lumo::tools {
namespace {

// The "Nástroje" entries of the main window as the program starts it.
TEST(MainWindowTools, MenuEntriesReachTheToolWindows)
{
    base::VirtualClock clock;
    test::ScriptedPrompter prompter;
    auto form = app::startWindows(prompter, clock, {}, {});
    const app::OtherWindows& w = form->otherWindows();

    form->logPanel().AppendLogLine("Byte 41 42");
    // "Byte " is five characters, so columns [5, 10) hold "41 42". The translator receives these
    // hex pairs and shows "AB".
    form->Vypis->setSelection({0, 5}, {0, 10});
    form->MenuItem10->trigger();
    EXPECT_TRUE(w.hexDecForm->isVisible());
    EXPECT_EQ(w.hexDecForm->TextEdit->text(), "AB");

    // The same two-byte selection gives the prompter's first message instead of a conversion.
    form->BytyNaDouble->trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0], "Krátký výběr");

    form->SifrovaniItem->trigger();
    EXPECT_TRUE(w.encryptForm->isVisible());
    w.encryptForm->ProvestBtn->click(); // the initial "VstupEdit" data and an empty key
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[1], "Klíč musí být 8 hexadecimálních čísel");
    // A rejected key leaves the output empty.
    EXPECT_TRUE(w.encryptForm->VystupData->Text().isEmpty());
}

} // namespace
} // namespace lumo::tools
