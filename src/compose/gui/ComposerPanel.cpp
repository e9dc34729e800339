/*
 * Ties the main window's composer widgets to the Composer and MessageSender models. Widget signals
 * reach the handlers, which copy the widgets' state into the model, let the model act, and then
 * mirror the result back with showGrid, showMessage or showHistory. Mirroring runs with the
 * widget's signals blocked and m_mirroring set, so writing cells does not re-enter the edit
 * handler. Every widget pointer may be null and is checked before use. The pick dialog comes from
 * the widgets, from their factory, or is made once by the panel.
 */
#include "compose/gui/ComposerPanel.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "compose/gui/TSelectForm.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace lumo::compose {

namespace {
// The bounds that showGrid clamps each column's fitted width to.
constexpr int kColumnWidth = 70;
constexpr int kWidestColumn = 240;

// Rewrites an existing item only when its text differs, and creates an item where the cell has
// none yet.
void setCell(QTableWidget* grid, int row, int column, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != shown)
            item->setText(shown);
    } else {
        grid->setItem(row, column, new QTableWidgetItem(shown));
    }
}
} // namespace

ComposerPanel::ComposerPanel(const ComposerWidgets& widgets, const base::NameTables& tables, base::Prompter& prompter,
                             base::Clock& clock, std::function<SendLink()> linkParts, std::function<int()> devId,
                             QWidget* dialogParent)
    : QObject(dialogParent), m_w(widgets), m_linkParts(std::move(linkParts)),
      m_dialogParent(dialogParent), m_prompter(prompter), m_composer(tables, prompter), m_sender(prompter)
{
    m_composer.devId = std::move(devId);
    // Captures the clock by reference, so the clock must outlive the panel.
    m_composer.today = [&clock] { return base::splitLocalMs(clock.localTimeMs()); };

    if (m_w.prikazLB) {
        // A click on the chosen kind lays it out again; so does moving with the keys.
        connect(m_w.prikazLB, &QListWidget::itemClicked, this, [this] { PrikazLBClick(); });
        connect(m_w.prikazLB, &QListWidget::currentRowChanged, this, [this] { PrikazLBClick(); });
    }
    if (m_w.vstupSG) {
        // Qt reports row then column, while the handlers take column first.
        connect(m_w.vstupSG, &QTableWidget::cellClicked, this, [this](int row, int column) { VstupSGClick(column, row); });
        connect(m_w.vstupSG, &QTableWidget::cellChanged, this,
                [this](int row, int column) { VstupSGSetEditText(column, row); });
    }
    if (m_w.vysliButton) {
        connect(m_w.vysliButton, &QPushButton::clicked, this, [this] { VysliButtonClick(); });
        m_w.vysliButton->setToolTip("Vyšli (Ctrl+Enter)");
        addSendShortcuts();
    }
    if (m_w.copyBackBtn)
        connect(m_w.copyBackBtn, &QToolButton::clicked, this, [this] { CopyBackBtnClick(); });
    if (m_w.saveBtn)
        connect(m_w.saveBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    if (m_w.openBtn)
        connect(m_w.openBtn, &QToolButton::clicked, this, [this] { OpenBtnClick(); });
    if (m_w.menuOpakovat) {
        // The caption shows the sender's count before the first click.
        showRepeatCount();
        connect(m_w.menuOpakovat, &QAction::triggered, this, [this] { MenuOpakovatClick(); });
    }
    // The first mirror fills the grid widget with the model's grid as it stands.
    showGrid();
    if (m_w.goodImage)
        m_w.goodImage->setVisible(m_composer.good);
    if (m_w.badImage)
        m_w.badImage->setVisible(!m_composer.good);
}

void ComposerPanel::addSendShortcuts()
{
    // Ctrl+Enter sends from anywhere in the composer; a cell being edited is taken first.
    auto sendNow = [this] {
        QWidget* focus = QApplication::focusWidget();
        // commitData and closeEditor are protected slots of the view, so they are invoked by name.
        // Committing writes the editor's text into the item, so it reaches the model through
        // cellChanged before the click reads the combo text.
        if (focus && m_w.vstupSG && m_w.vstupSG->isAncestorOf(focus)) {
            QMetaObject::invokeMethod(m_w.vstupSG, "commitData", Q_ARG(QWidget*, focus));
            QMetaObject::invokeMethod(m_w.vstupSG, "closeEditor", Q_ARG(QWidget*, focus),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
        m_w.vysliButton->click();
    };
    const std::initializer_list<QWidget*> places{m_w.prikazLB, m_w.vstupSG, m_w.poslanoComboBox, m_w.vysliButton};
    for (QWidget* w : places) {
        if (!w)
            continue;
        for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Each shortcut works within its widget and that widget's children, such as the grid's
            // cell editors; w owns the shortcut.
            auto* s = new QShortcut(QKeySequence(Qt::CTRL | key), w, sendNow, Qt::WidgetWithChildrenShortcut);
            s->setObjectName("VysliShortcut");
        }
    }
}

PickDialog* ComposerPanel::selectForm()
{
    // A form set through setSelectForm wins. Otherwise the factory is asked on every call, and
    // only without a factory does the panel make its own TSelectForm once and reuse it.
    if (!m_w.selectForm) {
        if (m_w.makeSelectForm)
            return m_w.makeSelectForm();
        if (!m_ownSelectForm)
            m_ownSelectForm = new TSelectForm(m_dialogParent);
        return m_ownSelectForm;
    }
    return m_w.selectForm;
}

std::string ComposerPanel::comboText() const
{
    // Without a combo box, the model's own messageText is used.
    return m_w.poslanoComboBox ? m_w.poslanoComboBox->currentText().toStdString() : m_composer.messageText;
}

void ComposerPanel::PrikazLBClick()
{
    // Also guards the case where currentRowChanged fires while the list has no current item.
    if (!m_w.prikazLB || !m_w.prikazLB->currentItem())
        return;
    m_composer.PrikazLBClick(m_w.prikazLB->currentItem()->text().toStdString());
    showGrid();
}

void ComposerPanel::VstupSGClick(int column, int row)
{
    // The dialog is handed over on every click, so a form set later through setSelectForm is used.
    m_composer.setPickDialog(selectForm());
    m_composer.VstupSGClick(column, row);
    showGrid();
    showMessage();
}

void ComposerPanel::VstupSGSetEditText(int column, int row)
{
    // A second guard, besides the signal blocker, against edits that showGrid itself makes.
    if (m_mirroring || !m_w.vstupSG)
        return;
    // Row 0 and column 0 are fixed: the grid never opens them for editing.
    if (row == 1 && column > 0) {
        const QTableWidgetItem* item = m_w.vstupSG->item(row, column);
        // Only the value row is copied into the model before the composer reacts; a missing item
        // counts as empty text.
        m_composer.grid().setValue(column, item ? item->text().toStdString() : std::string());
    }
    m_composer.VstupSGSetEditText(column, row);
    showGrid();
    showMessage();
}

void ComposerPanel::VysliButtonClick()
{
    const std::string text = comboText();
    // Markers send nothing: the message would go out shorter than its Delka says.
    const auto unfilled = unfilledFields(text, &m_composer.grid());
    // Asks only when markers remain; any answer but Yes cancels the send.
    if (!unfilled.empty() && m_prompter.message(base::PromptKind::Warning, unfilledFieldsQuestion(unfilled),
                                                base::PromptButtons::YesNo) != base::PromptAnswer::Yes)
        return;
    // Without linkParts, a default SendLink is passed.
    m_sender.VysliButtonClick(text, m_linkParts ? m_linkParts() : SendLink{});
    showHistory();
}

void ComposerPanel::CopyBackBtnClick()
{
    // Copy back reads the model's text, so the combo's current text is stored there first. The
    // grid is redrawn only when the composer reports success.
    m_composer.messageText = comboText();
    if (m_composer.CopyBackBtnClick())
        showGrid();
}

void ComposerPanel::SaveBtnClick() { m_sender.SaveBtnClick(); }

void ComposerPanel::OpenBtnClick()
{
    m_sender.OpenBtnClick();
    // Reloads the list from the history after the sender's open step.
    showHistory();
}

void ComposerPanel::showRepeatCount()
{
    // The caption changes with the count; "&" keeps its mnemonic (Alt+H, O asks for it).
    if (m_w.menuOpakovat)
        m_w.menuOpakovat->setText("&" + QString::fromStdString(m_sender.menuOpakovatCaption()));
}

void ComposerPanel::MenuOpakovatClick()
{
    m_sender.MenuOpakovatClick();
    showRepeatCount();
}

void ComposerPanel::showGrid()
{
    if (!m_w.vstupSG)
        return;
    const ParamGrid& grid = m_composer.grid();
    // Together with the blocker, keeps cellChanged from reaching VstupSGSetEditText while the
    // model is copied in.
    m_mirroring = true;
    {
        const QSignalBlocker blocker(m_w.vstupSG);
        if (m_w.vstupSG->rowCount() != 2)
            m_w.vstupSG->setRowCount(2);
        if (m_w.vstupSG->columnCount() != grid.colCount())
            m_w.vstupSG->setColumnCount(grid.colCount());
        for (int c = 0; c < grid.colCount(); ++c) {
            setCell(m_w.vstupSG, 0, c, grid.title(c));
            setCell(m_w.vstupSG, 1, c, grid.value(c));
        }
    }
    m_mirroring = false;
    // Columns are 70 pixels wide, wider where a title or value needs it (names of
    // sub-commands, entries and device types), up to a limit.
    for (int c = 0; c < grid.colCount(); ++c) {
        m_w.vstupSG->resizeColumnToContents(c);
        // A column fitted to 30 pixels becomes 70, and one fitted to 300 becomes 240.
        m_w.vstupSG->setColumnWidth(c, std::clamp(m_w.vstupSG->columnWidth(c), kColumnWidth, kWidestColumn));
    }
    // Items changed behind the blocked signals: have the view paint them.
    m_w.vstupSG->viewport()->update();
}

void ComposerPanel::showMessage()
{
    if (m_w.poslanoComboBox) {
        const QSignalBlocker blocker(m_w.poslanoComboBox);
        // The blocker keeps setEditText from emitting the combo's signals.
        m_w.poslanoComboBox->setEditText(QString::fromStdString(m_composer.messageText));
    }
    // Exactly one of the two images is visible.
    if (m_w.goodImage)
        m_w.goodImage->setVisible(m_composer.good);
    if (m_w.badImage)
        m_w.badImage->setVisible(!m_composer.good);
}

void ComposerPanel::showHistory()
{
    if (!m_w.poslanoComboBox)
        return;
    const QSignalBlocker blocker(m_w.poslanoComboBox);
    // The text is saved before clear() and put back after the refill, so only the drop-down list
    // changes.
    const QString text = m_w.poslanoComboBox->currentText();
    m_w.poslanoComboBox->clear();
    for (const auto& item : m_sender.history().items())
        m_w.poslanoComboBox->addItem(QString::fromStdString(item));
    m_w.poslanoComboBox->setEditText(text);
}

} // namespace lumo::compose
