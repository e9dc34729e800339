#pragma once
#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "compose/ParamGrid.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::base {
class Prompter;
}

namespace lumo::compose {

class PickDialog;

// The composer: the command list, the parameter grid with its pick lists, the encoder's
// result (the text of PoslanoComboBox and the validity images) and copy back, as
// operations on plain data. The window mirrors it; the command line drives it directly.
class Composer {
public:
    Composer(const base::NameTables& tables, base::Prompter& prompter);

    // Read at the moment of use: the configurator's own address (the default sender,
    // "Odkud") and today's date (cfgVersion).
    std::function<int()> devId;
    std::function<base::LocalTime()> today;
    // The dialog that shows pick lists; none: every pick list counts as cancelled.
    void setPickDialog(PickDialog* dialog) { m_pick = dialog; }

    ParamGrid& grid() { return m_grid; }
    const ParamGrid& grid() const { return m_grid; }

    // The text of PoslanoComboBox: set by every encoding, typed by the user, read by
    // copy back and sending.
    std::string messageText;
    // Which image shows: GoodImage when the last encoding encoded every column. At start
    // BadImage shows.
    bool good = false;

    // The kind chosen in PrikazLB: installs its layout, does not encode.
    void PrikazLBClick(std::string_view kindName) { LayoutKind(kindName); }
    void LayoutKind(std::string_view kindName);
    // A click on a cell: the pick list the cell has, then encoding (edited column 0).
    void VstupSGClick(int column, int row);
    // A cell's text was changed (the grid holds the new text): the DEC( form, the
    // re-shaping rules, then encoding with the edited column.
    void VstupSGSetEditText(int column, int row);
    // Encodes the grid into messageText and good.
    void EncodeMessage(int editedColumn);
    // Copy back of messageText into the grid; false when the text could not be read
    // (the grid is unchanged). Does not encode. Until the grid is changed, an encoding
    // that does not give the copied message byte for byte shows as bad: a check sum
    // that was wrong, bytes beyond "Delka" or missing before it, a value that has no
    // cell text of its own.
    bool CopyBackBtnClick();

    // The items of the pick list that a click on (column, row) shows; nothing when the
    // cell has none.
    std::optional<std::vector<std::string>> pickList(int column, int row) const;

private:
    std::optional<int> pick(const std::vector<std::string>& items);
    base::LocalTime currentDate() const;
    int currentDevId() const;

    // The message of the last copy back and the grid it made (the check-sum value left
    // out: encoding writes it); forgotten once the grid differs.
    struct CopiedBack {
        bus::Bytes bytes;
        std::vector<std::string> titles, values;
    };
    bool gridIsCopiedBack() const;

    const base::NameTables& m_tables;
    base::Prompter& m_prompter;
    PickDialog* m_pick = nullptr;
    ParamGrid m_grid;
    std::optional<CopiedBack> m_copiedBack;
};

} // namespace lumo::compose
