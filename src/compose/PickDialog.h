#pragma once
#include "base/Prompter.h"

#include <string>
#include <vector>

namespace lumo::compose {

// The selection dialog of the parameter grid's pick lists ("Výběr funkce"): a list to
// choose one item from, shown modally through the prompter. The window implements it
// as TSelectForm; tests and the command line pick by name.
class PickDialog : public base::ModalDialog {
public:
    // Clears the list and fills it; nothing is selected.
    virtual void setItems(const std::vector<std::string>& items) = 0;
    // The selected item's position, -1 when none.
    virtual int selectedIndex() const = 0;
};

} // namespace lumo::compose
