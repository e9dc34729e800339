#pragma once
#include "compose/PickDialog.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace lumo::compose {

// "Výběr funkce": the pick lists of the parameter grid (sub-commands, device types,
// extended messages). Shown modally through the prompter; the choice counts only when
// it closes with OK and an item is selected.
class TSelectForm : public QDialog, public PickDialog {
    Q_OBJECT
public:
    explicit TSelectForm(QWidget* parent = nullptr);

    std::string dialogName() const override;
    int execModal() override;
    void setItems(const std::vector<std::string>& items) override;
    int selectedIndex() const override;

    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&OK", the default button
    QPushButton* BitBtn2 = nullptr; // "Storno"
};

} // namespace lumo::compose
