/*
 * Checks two helpers of the Qt front end. qtNameFilters turns a "|"-separated filter text of label
 * and pattern fields into Qt name filters. runGuarded turns any exception escaping its callable
 * into one error box and a false result.
 */
#include "base/FileError.h"
#include "app/gui/QtPrompter.h"
#include "app/gui/TesterApplication.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace {

TEST(QtPrompter, FilterTextBecomesQtNameFilters)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // Patterns separated by ";" become space-separated, "*.*" becomes "*", a label without a
    // pattern gets "*", and an empty text gives no filters.
    const Case cases[] = {
        {"HTML|*.html", {"HTML (*.html)"}},
        {"Příkazy|*.txt|Vše|*.*", {"Příkazy (*.txt)", "Vše (*)"}},
        {"Firmware|*.hex;*.HEX", {"Firmware (*.hex *.HEX)"}},
        {"Bez vzoru", {"Bez vzoru (*)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumo::app::qtNameFilters(c.filter), c.expected) << c.filter;
}

TEST(TesterApplication, EscapingErrorsEndInAnErrorBox)
{
    lumo::test::ScriptedPrompter prompter;
    EXPECT_TRUE(lumo::app::runGuarded(prompter, [] { return true; }));
    EXPECT_TRUE(prompter.records.empty());

    // Both a FileError and a plain runtime_error make runGuarded return false and show their
    // message in an error box with an Ok button.
    EXPECT_FALSE(lumo::app::runGuarded(prompter, []() -> bool {
        throw lumo::base::FileError("Soubor firmware.hex nelze číst");
    }));
    EXPECT_FALSE(lumo::app::runGuarded(prompter, []() -> bool { throw std::runtime_error("jiná chyba"); }));
    ASSERT_EQ(prompter.records.size(), 2u);
    EXPECT_EQ(prompter.records[0].kind, lumo::base::PromptKind::Error);
    EXPECT_EQ(prompter.records[0].buttons, lumo::base::PromptButtons::Ok);
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{"Soubor firmware.hex nelze číst", "jiná chyba"}));
}

} // namespace
