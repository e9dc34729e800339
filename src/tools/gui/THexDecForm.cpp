#include "tools/gui/THexDecForm.h"

namespace lumo::tools {

THexDecForm::THexDecForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("THexDecForm");
    setWindowTitle(QStringLiteral("Hex/Dec translator"));
    resize(552, 254);
}

} // namespace lumo::tools
