#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace lumo::sequence {

// "Testovací sekvence": the file, its three buttons, the cases as they finish (a green
// or red mark, the name, the time, the failure) and the summary at the end. Widgets
// only; SequencePanel drives them.
class SekvenceForm : public QWidget {
    Q_OBJECT
public:
    // Columns of VysledkyTree.
    enum Column { ColCase, ColTime, ColResult };

    explicit SekvenceForm(QWidget* parent = nullptr);

    QLabel* SouborLabel = nullptr;          // the file open, or that none is
    QPushButton* OtevritButton = nullptr;   // "Otevřít…"
    QPushButton* SpustitButton = nullptr;   // "Spustit"
    QPushButton* ZastavitButton = nullptr;  // "Zastavit": after the step in progress
    QLabel* StavLabel = nullptr;            // what runs now
    QTreeWidget* VysledkyTree = nullptr;    // one row per finished case
    QPlainTextEdit* SouhrnEdit = nullptr;   // the summary of the last run
};

} // namespace lumo::sequence
