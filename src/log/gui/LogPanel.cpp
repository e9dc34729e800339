#include "log/gui/LogPanel.h"

namespace lumo::log {

LogPanel::LogPanel(const LogPanelWidgets&, app::Prompter&, app::Clock&, const app::NameTables&,
                   QObject* parent)
    : QObject(parent)
{
}

} // namespace lumo::log
