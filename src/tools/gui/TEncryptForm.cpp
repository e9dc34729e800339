/*
 * Builds the cipher dialog and runs its two buttons. The constructor lays out the key, pass count,
 * direction, the two buttons, the data field and the output. TabulkaBtnClick loads a code table
 * into m_table and relabels TabulkaLabel. ProvestBtnClick hands the field texts, direction, pass
 * count and m_table to runCipherTool and shows the bytes it returns. Both go through m_prompter
 * for dialogs, so it must be set first; without it the table button does nothing and a parse error
 * shows nothing.
 */
#include "tools/gui/TEncryptForm.h"

#include "base/Prompter.h"
#include "base/Utf8Path.h"
#include "controls/THexLine.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

namespace lumo::tools {

namespace {

// A fixed-pitch font so that hex pairs line up in columns; the families are tried in order, and
// the TypeWriter hint asks for a monospace font when none of them is installed.
QFont hexFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

} // namespace

TEncryptForm::TEncryptForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TEncryptForm");
    setWindowTitle(QStringLiteral("Šifrování"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    outer->addLayout(top);

    auto* keyColumn = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Klíč HEX"), this);
    Label1->setObjectName("Label1");
    KlicEdit = new QLineEdit(this);
    KlicEdit->setObjectName("KlicEdit");
    KlicEdit->setFont(hexFont(KlicEdit->font()));
    KlicEdit->setFixedWidth(272);
    Label1->setBuddy(KlicEdit);
    keyColumn->addWidget(Label1);
    keyColumn->addWidget(KlicEdit);
    top->addLayout(keyColumn);

    auto* passColumn = new QVBoxLayout;
    Label4 = new QLabel(QStringLiteral("Počet průchodů"), this);
    Label4->setObjectName("Label4");
    PruchodEdit = new QSpinBox(this);
    PruchodEdit->setObjectName("PruchodEdit");
    // The range keeps the pass count within what runCipherTool is given, 1..255.
    PruchodEdit->setRange(kMinPasses, kMaxPasses);
    PruchodEdit->setValue(kDefaultPasses);
    PruchodEdit->setFixedWidth(114);
    Label4->setBuddy(PruchodEdit);
    passColumn->addWidget(Label4);
    passColumn->addWidget(PruchodEdit);
    top->addLayout(passColumn);

    auto* directions = new QVBoxLayout;
    SifrovatRB = new QRadioButton(QStringLiteral("Šifrovat"), this);
    SifrovatRB->setObjectName("SifrovatRB");
    DesifrovatRB = new QRadioButton(QStringLiteral("Dešifrovat"), this);
    DesifrovatRB->setObjectName("DesifrovatRB");
    auto* group = new QButtonGroup(this);
    group->addButton(SifrovatRB);
    group->addButton(DesifrovatRB);
    // The button group makes the two directions exclusive; encryption is the starting choice.
    SifrovatRB->setChecked(true);
    directions->addWidget(SifrovatRB);
    directions->addWidget(DesifrovatRB);
    top->addLayout(directions);
    top->addStretch(1);

    ProvestBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Provést"), this);
    ProvestBtn->setObjectName("ProvestBtn");
    ProvestBtn->setMinimumSize(131, 40);
    // Not auto-default, so pressing Enter in a line edit does not press this button and run the
    // cipher.
    ProvestBtn->setAutoDefault(false);
    TabulkaBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Šifrovací tabulka"), this);
    TabulkaBtn->setObjectName("TabulkaBtn");
    TabulkaBtn->setMinimumSize(168, 40);
    TabulkaBtn->setAutoDefault(false);
    top->addWidget(ProvestBtn);
    top->addWidget(TabulkaBtn);

    outer->addSpacing(8);
    Label2 = new QLabel(QStringLiteral("Vstupní HEX data"), this);
    Label2->setObjectName("Label2");
    VstupEdit = new QLineEdit(QStringLiteral("VstupEdit"), this);
    VstupEdit->setObjectName("VstupEdit");
    VstupEdit->setFont(hexFont(VstupEdit->font()));
    Label2->setBuddy(VstupEdit);
    outer->addWidget(Label2);
    outer->addWidget(VstupEdit);
    outer->addSpacing(8);
    auto* outputTitle = new QHBoxLayout;
    outputTitle->setSpacing(16);
    Label3 = new QLabel(QStringLiteral("Výstupní data"), this);
    Label3->setObjectName("Label3");
    // Starts with the no-table warning in red, since m_table is all zero until a file is loaded.
    TabulkaLabel = new QLabel(QString::fromUtf8(kNoTableText), this);
    TabulkaLabel->setObjectName("TabulkaLabel");
    TabulkaLabel->setStyleSheet(QStringLiteral("color: #B00000"));
    outputTitle->addWidget(Label3);
    outputTitle->addWidget(TabulkaLabel);
    outputTitle->addStretch(1);
    outer->addLayout(outputTitle);
    VystupData = new controls::THexLine(this);
    VystupData->setObjectName("VystupData");
    // Stretch factor 1 gives the output the height the dialog gains when resized.
    outer->addWidget(VystupData, 1);

    connect(ProvestBtn, &QPushButton::clicked, this, [this] { ProvestBtnClick(); });
    connect(TabulkaBtn, &QPushButton::clicked, this, [this] { TabulkaBtnClick(); });

    resize(901, 311);
}

void TEncryptForm::TabulkaBtnClick()
{
    // Without a prompter there is no file dialog to show.
    if (!m_prompter)
        return;
    base::FileDialogSpec request;
    request.title = "Načíst šifrovací tabulku";
    request.filter = "Šifrovací tabulka|*.CodeTable";
    request.defaultExtension = ".CodeTable";
    const std::optional<std::string> file = m_prompter->openFile(request);
    std::error_code ec;
    // Cancelling, or choosing a path that does not exist, leaves the table and its label
    // unchanged; the error_code form of exists() returns false on failure instead of throwing.
    if (!file || !std::filesystem::exists(*file, ec))
        return;
    // m_table is assigned only after loadCodeTable returns, so a FileError thrown for a short or
    // unreadable file leaves the previous table in use.
    m_table = loadCodeTable(*file);
    TabulkaLabel->setText(QStringLiteral("Šifrovací tabulka: ") +
                          QString::fromStdString(base::utf8FromPath(base::pathFromUtf8(*file).filename())));
    // An empty style sheet drops the red colour used while no table was loaded.
    TabulkaLabel->setStyleSheet(QString());
}

void TEncryptForm::ProvestBtnClick()
{
    const CipherDirection direction = SifrovatRB->isChecked() ? CipherDirection::Encrypt : CipherDirection::Decrypt;
    // Both texts go to the cipher as UTF-8; with no table loaded, m_table is still all zero and is
    // used as it is.
    const CipherOutcome r = runCipherTool(KlicEdit->text().toUtf8().toStdString(),
                                          VstupEdit->text().toUtf8().toStdString(), direction, PruchodEdit->value(),
                                          m_table);
    // A parse error is reported before any output changes, so VystupData keeps the previous
    // result.
    if (!r.error.empty()) {
        if (m_prompter)
            m_prompter->message(base::PromptKind::Error, r.error, base::PromptButtons::Abort);
        return;
    }
    // The byte count is passed explicitly, so zero bytes in the result are kept.
    VystupData->SetText(QByteArray(reinterpret_cast<const char*>(r.bytes.data()), static_cast<qsizetype>(r.bytes.size())));
}

} // namespace lumo::tools
