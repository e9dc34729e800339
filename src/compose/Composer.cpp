/*
 * Drives the command composer on plain data: the parameter grid, its pick lists, encoding into
 * messageText and good, and copy back. Clicks and edits both end by encoding. Copy back records
 * the copied bytes and the grid they produced, and while the grid still matches that record, an
 * encoding counts as good only if it gives those same bytes. The devId and today callbacks are
 * read at each use and fall back to defaults when unset.
 */
#include "compose/Composer.h"

#include "base/Prompter.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "compose/CopyBack.h"
#include "compose/ExtendedEntries.h"
#include "compose/GridLayouts.h"
#include "compose/MessageEncoder.h"
#include "compose/MessageText.h"
#include "compose/PickDialog.h"
#include "compose/ValueSyntax.h"

#include <algorithm>

namespace lumo::compose {

namespace {
bool isConfigKind(const std::string& kind) { return kind == "Config" || kind == "ConfigAnswer"; }
} // namespace

Composer::Composer(const base::NameTables& tables, base::Prompter& prompter) : m_tables(tables), m_prompter(prompter)
{
}

// Without a today callback, a default-constructed LocalTime is used.
base::LocalTime Composer::currentDate() const { return today ? today() : base::LocalTime{}; }

// Without a devId callback, bus::kDefaultDevId is the sender.
int Composer::currentDevId() const { return devId ? devId() : bus::kDefaultDevId; }

void Composer::LayoutKind(std::string_view kindName) { compose::LayoutKind(m_grid, kindName, currentDevId()); }

std::optional<std::vector<std::string>> Composer::pickList(int column, int row) const
{
    // Only row 1 has pick lists.
    if (row != 1)
        return std::nullopt;
    const std::string& kind = m_grid.kind();
    if (isConfigKind(kind) && column == colParams)
        return bus::SubCommandNames();
    // The column after the sub-command one lists device type names only when its title is DevType.
    if (isConfigKind(kind) && column == colParams + 1 && m_grid.title(column) == "DevType") {
        std::vector<std::string> names;
        for (const auto& entry : m_tables.devTypes)
            names.push_back(entry.name);
        return names;
    }
    if (kind == "Extended" && column == colParams)
        return extendedPickList(m_tables);
    return std::nullopt;
}

std::optional<int> Composer::pick(const std::vector<std::string>& items)
{
    if (!m_pick)
        return std::nullopt;
    m_pick->setItems(items);
    // Any modal result other than 1 counts as cancelled, and so does an index outside the list.
    if (m_prompter.showModal(*m_pick) != 1)
        return std::nullopt;
    const int chosen = m_pick->selectedIndex();
    if (chosen < 0 || chosen >= static_cast<int>(items.size()))
        return std::nullopt;
    return chosen;
}

void Composer::VstupSGClick(int column, int row)
{
    if (const auto items = pickList(column, row)) {
        if (const auto chosen = pick(*items)) {
            const std::string& name = (*items)[static_cast<std::size_t>(*chosen)];
            m_grid.setValue(column, name);
            // For Extended, the choice goes through the edit path, so the DEC( rewrite and the
            // reshaping apply, and it is encoded there as well as below. In the sub-command
            // column, applySubCommand gets the chosen index.
            if (m_grid.kind() == "Extended")
                VstupSGSetEditText(column, row);
            else if (column == colParams)
                applySubCommand(m_grid, *chosen, currentDate());
        }
    }
    // Runs even when the cell had no pick list or the pick was cancelled.
    EncodeMessage(0);
}

void Composer::VstupSGSetEditText(int column, int row)
{
    if (row == 1) {
        // The cell text is replaced only when rewriteDecForm gives a new form.
        if (const auto rewritten = rewriteDecForm(m_grid.value(column)))
            m_grid.setValue(column, *rewritten);
        reshapeOnEdit(m_grid, column, m_tables, &m_prompter);
    }
    EncodeMessage(column);
}

void Composer::EncodeMessage(int editedColumn)
{
    // The record is dropped as soon as the grid differs from what copy back made.
    if (m_copiedBack && !gridIsCopiedBack())
        m_copiedBack.reset();
    const EncodedMessage encoded = compose::EncodeMessage(m_grid, m_tables, editedColumn);
    messageText = encoded.text;
    // While a copy back is recorded, good also requires the encoded text's bytes to equal the
    // copied message's bytes exactly.
    good = encoded.good && (!m_copiedBack || sendBytes(encoded.text) == m_copiedBack->bytes);
}

bool Composer::gridIsCopiedBack() const
{
    const auto& values = m_grid.values();
    // Titles, value count and every value except the last one are compared; the last value is left
    // out.
    return m_grid.titles() == m_copiedBack->titles && values.size() == m_copiedBack->values.size() &&
           std::equal(values.begin(), values.end() - 1, m_copiedBack->values.begin());
}

bool Composer::CopyBackBtnClick()
{
    // On failure the earlier record, if any, is left unchanged.
    if (!CopyBack(m_grid, messageText, m_tables, currentDevId(), currentDate()))
        return false;
    // The bytes fall back to empty when copyBackBytes gives none. No encoding happens here, so
    // messageText and good stay as they were until the next one.
    m_copiedBack = CopiedBack{copyBackBytes(messageText).value_or(bus::Bytes{}), m_grid.titles(), m_grid.values()};
    return true;
}

} // namespace lumo::compose
