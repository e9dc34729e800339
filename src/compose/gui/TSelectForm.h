#pragma once
#include "base/Prompter.h"

#include <QDialog>

namespace lumo::compose {

// The function-selection dialog of the parameter grid (shown modally).
class TSelectForm : public QDialog, public base::ModalDialog {
    Q_OBJECT
public:
    explicit TSelectForm(QWidget* parent = nullptr);

    std::string dialogName() const override;
    int execModal() override;
};

} // namespace lumo::compose
