#include "tools/gui/TEncryptForm.h"

namespace lumo::tools {

TEncryptForm::TEncryptForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TEncryptForm");
    setWindowTitle(QStringLiteral("Šifrování"));
    resize(901, 311);
}

} // namespace lumo::tools
