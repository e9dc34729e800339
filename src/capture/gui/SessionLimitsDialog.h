#pragma once
#include "base/Prompter.h"
#include "capture/SessionLimits.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace lumo::capture {

// "Omezení výpisu a kruhový záznam": the log's ceiling of lines and the ring of capture
// files (folder, name, size of a file, number of files). Shown modally through the
// prompter; the controls mirror a SessionLimits.
class SessionLimitsDialog : public QDialog, public base::ModalDialog {
    Q_OBJECT
public:
    explicit SessionLimitsDialog(const SessionLimits& limits, QWidget* parent = nullptr);

    // The limits as the controls show them.
    SessionLimits limits() const;

    std::string dialogName() const override { return "SessionLimitsDialog"; }
    int execModal() override { return exec() == QDialog::Accepted ? 1 : 0; }

    QCheckBox* omezitCheckBox = nullptr; // "Omezit výpis na"
    QSpinBox* tisiceRadkuSpin = nullptr; // thousands of lines
    QGroupBox* kruhGroup = nullptr;      // "Nahrávat vše přijaté do kruhu souborů", checkable
    QLineEdit* slozkaEdit = nullptr;
    QLineEdit* nazevEdit = nullptr;
    QSpinBox* velikostSpin = nullptr; // MB per file
    QSpinBox* pocetSpin = nullptr;    // files kept
    QLabel* souhrnLabel = nullptr;    // the names and the most the ring takes

private:
    void showSummary();
};

} // namespace lumo::capture
