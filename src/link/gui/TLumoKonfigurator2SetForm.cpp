#include "link/gui/TLumoKonfigurator2SetForm.h"

namespace lumo::link {

TLumoKonfigurator2SetForm::TLumoKonfigurator2SetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TLumoKonfigurator2SetForm");
    setWindowTitle(QStringLiteral("Nastavení konfigurátoru"));
    resize(330, 210);
}

std::string TLumoKonfigurator2SetForm::dialogName() const { return objectName().toStdString(); }

int TLumoKonfigurator2SetForm::execModal() { return exec() == QDialog::Accepted ? 1 : 0; }

} // namespace lumo::link
