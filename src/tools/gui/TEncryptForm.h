#pragma once
#include "tools/Cipher.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lumo::base {
class Prompter;
}
namespace lumo::controls {
class THexLine;
}

namespace lumo::tools {

// The cipher tool window; created after the start-up rescaling and never rescaled. It
// lives for the whole run, so its texts and the loaded code table stay between uses.
class TEncryptForm : public QDialog {
    Q_OBJECT
public:
    explicit TEncryptForm(QWidget* parent = nullptr);

    // Where the error boxes and the file dialog go; set before the window is used.
    void setPrompter(base::Prompter* prompter) { m_prompter = prompter; }

    // Loads a *.CodeTable file chosen in the open dialog. A file that cannot be read or
    // is shorter than 256 bytes throws base::FileError (shown by the program's general
    // error box); the table in use then stays as it was.
    void TabulkaBtnClick();
    // Parses key and data, runs the cipher and shows the result in VystupData; a parse
    // error is shown in an error box with an Abort button and the output stays.
    void ProvestBtnClick();

    const CodeTable& codeTable() const { return m_table; }

    QLabel* Label1 = nullptr;
    QLineEdit* KlicEdit = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* PruchodEdit = nullptr;
    QRadioButton* SifrovatRB = nullptr;
    QRadioButton* DesifrovatRB = nullptr;
    QPushButton* ProvestBtn = nullptr;
    QPushButton* TabulkaBtn = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* VstupEdit = nullptr;
    QLabel* Label3 = nullptr;
    // Beside "Výstupní data": which table the result was made with (none loaded: the
    // all-zero table, said in red).
    QLabel* TabulkaLabel = nullptr;
    controls::THexLine* VystupData = nullptr;

private:
    base::Prompter* m_prompter = nullptr;
    CodeTable m_table{};
};

} // namespace lumo::tools
