#pragma once
#include <QDialog>

namespace lumo::tools {

// The cipher tool window; created after the start-up rescaling and never rescaled.
class TEncryptForm : public QDialog {
    Q_OBJECT
public:
    explicit TEncryptForm(QWidget* parent = nullptr);
};

} // namespace lumo::tools
