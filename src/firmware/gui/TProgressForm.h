#pragma once
#include <QDialog>

namespace lumo::firmware {

// Progress of the firmware update, shown non-modally while it runs.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);
};

} // namespace lumo::firmware
