/*
 * Shows the program's prompts as Qt dialogs: message boxes, a text input, and open and save file
 * dialogs, each parented to the active window when there is one. Prompt kinds, button sets and
 * filter strings are translated into Qt icons, standard buttons and name filters. Dialog results
 * come back as prompt answers or optional strings, with nothing returned when a dialog is
 * cancelled.
 */
#include "app/gui/QtPrompter.h"

#include "app/Startup.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace lumo::app {

namespace {
// Passing the length converts the whole string, zero bytes included.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QMessageBox::Icon iconOf(base::PromptKind kind)
{
    switch (kind) {
    case base::PromptKind::Error: return QMessageBox::Critical;
    case base::PromptKind::Warning: return QMessageBox::Warning;
    case base::PromptKind::Information: return QMessageBox::Information;
    case base::PromptKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// The filter alternates descriptions and semicolon lists of patterns:
// "Záznamy|*.lumocap;*.txt|Vše|*.*" gives "Záznamy (*.lumocap *.txt)" and "Vše (*)". A description
// with no pattern after it gets "*".
QStringList qtNameFilters(const std::string& filter)
{
    QStringList out;
    if (filter.empty())
        return out;
    const QStringList parts = fromUtf8(filter).split('|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        QStringList list = patterns.split(';', Qt::SkipEmptyParts);
        for (auto& p : list) {
            p = p.trimmed();
            if (p == "*.*")
                p = "*";
        }
        // A pattern made only of spaces is empty after trimming and is dropped here.
        list.removeAll(QString());
        if (list.isEmpty())
            list << "*";
        out << QStringLiteral("%1 (%2)").arg(description, list.join(' '));
    }
    return out;
}

QWidget* QtPrompter::dialogParent() const
{
    // The active window comes first so the dialog appears over the window in use; otherwise
    // m_parent is used.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_parent;
}

base::PromptAnswer QtPrompter::message(base::PromptKind kind, const std::string& text, base::PromptButtons buttons)
{
    return captionedMessage(kind, kApplicationTitle, text, buttons);
}

base::PromptAnswer QtPrompter::captionedMessage(base::PromptKind kind, const std::string& caption,
                                                const std::string& text, base::PromptButtons buttons)
{
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    // Ok alone is the starting set. Abort is both the set and the default, YesNo defaults to Yes,
    // and OkCancel keeps Ok as the default.
    switch (buttons) {
    case base::PromptButtons::Ok: break;
    case base::PromptButtons::Abort: set = def = QMessageBox::Abort; break;
    case base::PromptButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case base::PromptButtons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        def = QMessageBox::Yes;
        break;
    }
    QMessageBox box(iconOf(kind), fromUtf8(caption), fromUtf8(text), set, dialogParent());
    box.setDefaultButton(def);
    // Cancel and any other result fall through to the second switch.
    switch (box.exec()) {
    case QMessageBox::Ok: return base::PromptAnswer::Ok;
    case QMessageBox::Abort: return base::PromptAnswer::Abort;
    case QMessageBox::Yes: return base::PromptAnswer::Yes;
    case QMessageBox::No: return base::PromptAnswer::No;
    default: break;
    }
    // Closed without a button: the box's way of saying no.
    switch (buttons) {
    case base::PromptButtons::Ok: return base::PromptAnswer::Ok;
    case base::PromptButtons::Abort: return base::PromptAnswer::Abort;
    case base::PromptButtons::OkCancel: return base::PromptAnswer::Cancel;
    case base::PromptButtons::YesNo: return base::PromptAnswer::No;
    }
    // Reached only for a button value outside the four cases.
    return base::PromptAnswer::Cancel;
}

std::optional<std::string> QtPrompter::input(const std::string& caption, const std::string& prompt,
                                             const std::string& value)
{
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(fromUtf8(caption));
    dialog.setLabelText(fromUtf8(prompt));
    dialog.setTextValue(fromUtf8(value));
    // Accepting an empty field gives an empty string, not nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

namespace {
std::optional<std::string> runFileDialog(QWidget* parent, const base::FileDialogSpec& request, bool save)
{
    QFileDialog dialog(parent, fromUtf8(request.title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name; opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = fromUtf8(request.defaultExtension);
    // Qt's default suffix is given without the dot, so ".txt" becomes "txt".
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // Qt's dialog asks before replacing a file unless told not to.
    if (save && !request.askOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A folder alone ("/data/") opens the dialog there; a path selects that file in its folder.
    const QString initial = fromUtf8(request.initialName);
    if (initial.endsWith('/') || initial.endsWith('\\'))
        dialog.setDirectory(initial);
    else if (!initial.isEmpty())
        dialog.selectFile(initial);
    // A cancelled dialog, or one with no selection, gives nothing. Otherwise the first selected
    // path goes through base::withDefaultExtension with the requested extension.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return base::withDefaultExtension(dialog.selectedFiles().constFirst().toStdString(), request.defaultExtension);
}
} // namespace

std::optional<std::string> QtPrompter::openFile(const base::FileDialogSpec& request)
{
    return runFileDialog(dialogParent(), request, false);
}

std::optional<std::string> QtPrompter::saveFile(const base::FileDialogSpec& request)
{
    return runFileDialog(dialogParent(), request, true);
}

// The dialog runs itself, and its execModal result is returned unchanged.
int QtPrompter::showModal(base::ModalDialog& dialog) { return dialog.execModal(); }

} // namespace lumo::app
