#include "firmware/gui/TProgressForm.h"

namespace lumo::firmware {

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TProgressForm");
    setWindowTitle(QStringLiteral("Pracuji"));
    resize(380, 88);
}

} // namespace lumo::firmware
