#pragma once
#include "base/NameTables.h"
#include "compose/Composer.h"
#include "compose/PickDialog.h"
#include "support/ComposeSamples.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

// Made-up name tables for the composer's tests. Extended entries by position:
//   1 Stav (byte)   2 Teplota (float)   3 Čítač (long)   4 Zápis: Teplota(2), Stav,
//   Hodnoty[3]   5 Jméno: Znaky[]   6 Vadný: Pole(x)   7 Hodiny (long, decimal title)
//   8 Prázdný (type 7: no parameters)   9 Obří: Znaky[FFFF]   10 Dlouhý: Hodnota(4)
inline base::NameTables sampleTables()
{
    base::NameTables t;
    t.devTypes = sampleDevTypes();
    const std::vector<std::pair<std::uint8_t, std::string>> extended{
        {0, "rezerva"},
        {3, "Stav;Relé"},
        {11, "Teplota;°C"},
        {13, "Čítač;Impulzy"},
        {4, "Zápis;Teplota(2);Stav;Hodnoty[3]"},
        {4, "Jméno;Znaky[]"},
        {4, "Vadný;Pole(x)"},
        {13, "Hodiny;Sekundy(dec)"},
        {7, "Prázdný"},
        {4, "Obří;Znaky[FFFF]"},
        {4, "Dlouhý;Hodnota(4)"},
    };
    for (const auto& [type, description] : extended) {
        t.extendedTypes.push_back(type);
        t.extendedDescriptions.push_back(description);
    }
    return t;
}

// A pick dialog that selects the item of a given name (none when it is not listed).
class NamePick final : public compose::PickDialog {
public:
    std::string dialogName() const override { return "TSelectForm"; }
    int execModal() override { return 0; }
    void setItems(const std::vector<std::string>& items) override
    {
        shown = items;
        selected = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == choice) {
                selected = static_cast<int>(i);
                break;
            }
    }
    int selectedIndex() const override { return selected; }

    std::string choice;
    std::vector<std::string> shown;
    int selected = -1;
};

// Cells [from, to) joined with "|".
inline std::string joined(const std::vector<std::string>& cells, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    std::string out;
    for (std::size_t i = from; i < cells.size() && i < to; ++i) {
        if (i > from)
            out += '|';
        out += cells[i];
    }
    return out;
}

// A composer over the sample tables, sender FE, today 5 March 2024.
class ComposeTest : public ::testing::Test {
public:
    ComposeTest()
    {
        prepareComposer(composer, [this] { return devId; });
        composer.setPickDialog(&pickDialog);
    }

    compose::ParamGrid& grid() { return composer.grid(); }
    // Types text into cell (column, 1) as the grid reports it.
    void type(int column, const std::string& text)
    {
        grid().setValue(column, text);
        composer.VstupSGSetEditText(column, 1);
    }
    // Clicks cell (column, 1) and chooses `choice` from its pick list (OK), or cancels
    // when choice is empty.
    void pick(int column, const std::string& choice)
    {
        pickDialog.choice = choice;
        prompter.modalResults.push_back(choice.empty() ? 0 : 1);
        composer.VstupSGClick(column, 1);
    }
    void kind(const std::string& name) { composer.PrikazLBClick(name); }
    std::string titles(std::size_t from = 0, std::size_t to = SIZE_MAX) { return joined(grid().titles(), from, to); }
    std::string values(std::size_t from = 0, std::size_t to = SIZE_MAX) { return joined(grid().values(), from, to); }
    const std::string& text() const { return composer.messageText; }

    int devId = 0xFE;
    base::NameTables tables = sampleTables();
    ScriptedPrompter prompter;
    NamePick pickDialog;
    compose::Composer composer{tables, prompter};
};

} // namespace lumo::test
