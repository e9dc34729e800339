#include "compose/gui/TSelectForm.h"

namespace lumo::compose {

TSelectForm::TSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TSelectForm");
    setWindowTitle(QStringLiteral("Výběr funkce"));
    resize(300, 360);
}

std::string TSelectForm::dialogName() const { return objectName().toStdString(); }

int TSelectForm::execModal() { return exec() == QDialog::Accepted ? 1 : 0; }

} // namespace lumo::compose
