/*
 * Builds the limits window from a SessionLimits and reads one back. The constructor lays out the
 * ceiling row and the checkable ring group, and fills them from the given limits, proposing a
 * folder under Documents when none is set. It also hooks the name, size and count controls to
 * showSummary, so the summary line follows every edit. limits() turns the controls back into a
 * SessionLimits in the units it uses, lines and bytes.
 */
#include "capture/gui/SessionLimitsDialog.h"

#include "bus/CaptureFile.h"
#include "log/LogDocument.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace lumo::capture {

namespace {
// The spin boxes' upper bounds; values read from the limits are clamped into 1..bound before the
// cast to int, so a huge stored value cannot wrap.
constexpr int kMaxThousands = 100'000; // 100 million lines
constexpr int kMaxFileMegabytes = 100'000;
constexpr int kMaxFiles = 100'000;

// Digits grouped the Czech way, as the ceiling spin box shows them, so the summary's numbers look
// like the dialog's others.
QString groupedNumber(qulonglong n) { return QLocale(QLocale::Czech).toString(n); }
} // namespace

SessionLimitsDialog::SessionLimitsDialog(const SessionLimits& limits, QWidget* parent) : QDialog(parent)
{
    setObjectName("SessionLimitsDialog");
    setWindowTitle(QStringLiteral("Omezení výpisu a kruhový záznam"));
    setMinimumWidth(460);
    auto* outer = new QVBoxLayout(this);

    auto* ceiling = new QHBoxLayout;
    omezitCheckBox = new QCheckBox(QStringLiteral("Omezit výpis na"), this);
    omezitCheckBox->setObjectName("OmezitCheckBox");
    tisiceRadkuSpin = new QSpinBox(this);
    tisiceRadkuSpin->setObjectName("TisiceRadkuSpin");
    // Counted in thousands rather than lines, so the whole range fits an int spin box; limits()
    // multiplies by 1000.
    tisiceRadkuSpin->setRange(1, kMaxThousands);
    tisiceRadkuSpin->setLocale(QLocale(QLocale::Czech));
    tisiceRadkuSpin->setGroupSeparatorShown(true);
    tisiceRadkuSpin->setSuffix(QStringLiteral(" tisíc řádků"));
    ceiling->addWidget(omezitCheckBox);
    ceiling->addWidget(tisiceRadkuSpin, 1);
    outer->addLayout(ceiling);
    auto* ceilingHint = new QLabel(
        QStringLiteral("Nad touto délkou výpis vypouští nejstarší řádky po šestnáctinách a na prvním řádku "
                       "řekne, kolik jich vypustil a ve kterém záznamu jsou. Milion řádků zabere asi 120 MB."),
        this);
    ceilingHint->setWordWrap(true);
    outer->addWidget(ceilingHint);

    kruhGroup = new QGroupBox(QStringLiteral("Nahrávat vše přijaté do kruhu souborů"), this);
    kruhGroup->setObjectName("KruhGroup");
    // Its tick is ringOn; unticked, Qt disables every control inside it.
    kruhGroup->setCheckable(true);
    auto* form = new QFormLayout(kruhGroup);
    slozkaEdit = new QLineEdit(kruhGroup);
    slozkaEdit->setObjectName("SlozkaEdit");
    nazevEdit = new QLineEdit(kruhGroup);
    nazevEdit->setObjectName("NazevEdit");
    velikostSpin = new QSpinBox(kruhGroup);
    velikostSpin->setObjectName("VelikostSpin");
    velikostSpin->setRange(1, kMaxFileMegabytes);
    velikostSpin->setSuffix(QStringLiteral(" MB"));
    pocetSpin = new QSpinBox(kruhGroup);
    pocetSpin->setObjectName("PocetSpin");
    pocetSpin->setRange(1, kMaxFiles);
    form->addRow(QStringLiteral("Složka:"), slozkaEdit);
    form->addRow(QStringLiteral("Název souborů:"), nazevEdit);
    form->addRow(QStringLiteral("Velikost souboru:"), velikostSpin);
    form->addRow(QStringLiteral("Počet souborů:"), pocetSpin);
    souhrnLabel = new QLabel(kruhGroup);
    souhrnLabel->setObjectName("SouhrnLabel");
    souhrnLabel->setWordWrap(true);
    form->addRow(souhrnLabel);
    outer->addWidget(kruhGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // A maxLines of 0 means no ceiling: the box is unticked, yet the spin still shows the default
    // ceiling, which ticking the box then offers.
    omezitCheckBox->setChecked(limits.maxLines != 0);
    const std::size_t lines = limits.maxLines != 0 ? limits.maxLines : log::LogDocument::kDefaultMaxLines;
    // Lines to thousands, truncated and clamped: 2 500 500 lines show as 2 500 and 500 lines as 1,
    // which read back as 2 500 000 and 1 000.
    tisiceRadkuSpin->setValue(static_cast<int>(std::clamp<std::size_t>(lines / 1000, 1, kMaxThousands)));
    tisiceRadkuSpin->setEnabled(omezitCheckBox->isChecked());
    // From here on the spin follows the box; the line above set its first state, because
    // setChecked ran before this connection existed.
    connect(omezitCheckBox, &QCheckBox::toggled, tisiceRadkuSpin, &QWidget::setEnabled);

    kruhGroup->setChecked(limits.ringOn);
    QString folder = QString::fromStdString(limits.ring.folder);
    // No folder stored yet: a "Lumo záznamy" folder under the user's documents is only proposed
    // here and becomes the limits' folder once accepted.
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .filePath(QStringLiteral("Lumo záznamy"));
    slozkaEdit->setText(QDir::toNativeSeparators(folder));
    nazevEdit->setText(QString::fromStdString(limits.ring.name));
    // Bytes to whole MB of 1 000 000, at least 1: 5 500 000 bytes show as 5 and 0 as 1, and
    // limits() writes back 5 000 000.
    velikostSpin->setValue(static_cast<int>(std::clamp<std::uint64_t>(limits.ring.fileBytes / 1'000'000, 1, kMaxFileMegabytes)));
    pocetSpin->setValue(static_cast<int>(std::clamp<std::size_t>(limits.ring.fileCount, 1, kMaxFiles)));
    connect(nazevEdit, &QLineEdit::textChanged, this, [this] { showSummary(); });
    connect(velikostSpin, &QSpinBox::valueChanged, this, [this] { showSummary(); });
    connect(pocetSpin, &QSpinBox::valueChanged, this, [this] { showSummary(); });
    // Once now, so the summary is right before any edit.
    showSummary();
}

void SessionLimitsDialog::showSummary()
{
    // An empty name is previewed as "zaznam".
    const QString name = nazevEdit->text().isEmpty() ? QStringLiteral("zaznam") : nazevEdit->text();
    // Multiplied in unsigned 64 bits, since the bounds allow 100 000 × 100 000 MB, past an int;
    // e.g. 50 MB × 20 files is shown as 1 000 MB.
    const qulonglong total = qulonglong(velikostSpin->value()) * qulonglong(pocetSpin->value());
    souhrnLabel->setText(QStringLiteral("Soubory %1-00001-…%2, %1-00002-…%2 a další; uchová se nejvýše %3 "
                                        "nejnovějších, dohromady asi %4 MB.")
                             .arg(name, QString::fromUtf8(bus::kCaptureExtension.data(),
                                                          static_cast<qsizetype>(bus::kCaptureExtension.size())),
                                  groupedNumber(qulonglong(pocetSpin->value())), groupedNumber(total)));
}

SessionLimits SessionLimitsDialog::limits() const
{
    SessionLimits l;
    // Unticked gives 0, the no-ceiling value the constructor reads back as an unticked box.
    l.maxLines = omezitCheckBox->isChecked() ? static_cast<std::size_t>(tisiceRadkuSpin->value()) * 1000 : 0;
    l.ringOn = kruhGroup->isChecked();
    // Trimmed and with forward slashes, undoing the native separators the edit shows.
    l.ring.folder = QDir::fromNativeSeparators(slozkaEdit->text().trimmed()).toStdString();
    // A name, not a path: separators would put the files elsewhere.
    QString name = nazevEdit->text().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // A blank name leaves the name a default SessionLimits holds.
    if (!name.isEmpty())
        l.ring.name = name.toStdString();
    // MB back to bytes in 64 bits; the largest, 100 000 MB, is 10^11 bytes.
    l.ring.fileBytes = static_cast<std::uint64_t>(velikostSpin->value()) * 1'000'000;
    l.ring.fileCount = static_cast<std::size_t>(pocetSpin->value());
    return l;
}

} // namespace lumo::capture
