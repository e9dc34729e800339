#pragma once
#include <QAbstractScrollArea>

namespace lumo::log {

// One of the two log views of the main window (Vypis, Filtred): an editable text view
// that stores its lines and coloured runs compactly and paints only the visible lines.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
};

} // namespace lumo::log
