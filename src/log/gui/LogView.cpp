#include "log/gui/LogView.h"

namespace lumo::log {

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {}

} // namespace lumo::log
