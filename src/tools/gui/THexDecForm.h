#pragma once
#include <QDialog>

namespace lumo::tools {

// The hex/decimal/text translator, a tool window.
class THexDecForm : public QDialog {
    Q_OBJECT
public:
    explicit THexDecForm(QWidget* parent = nullptr);
};

} // namespace lumo::tools
