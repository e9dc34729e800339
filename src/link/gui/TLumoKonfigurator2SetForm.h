#pragma once
#include "app/Prompter.h"

#include <QDialog>

namespace lumo::link {

// Analogue input settings of the newer configurator (shown modally).
class TLumoKonfigurator2SetForm : public QDialog, public app::ModalDialog {
    Q_OBJECT
public:
    explicit TLumoKonfigurator2SetForm(QWidget* parent = nullptr);

    std::string dialogName() const override;
    int execModal() override;
};

} // namespace lumo::link
