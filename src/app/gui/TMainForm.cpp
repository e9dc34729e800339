/*
 * Builds the main window's widgets and menus, then wires them into feature panels and into one
 * chain of receive logs. The constructor creates the controls, then the menus, sizes the window
 * and runs FormCreate. FormCreate hands groups of widget pointers to the log, capture, tools,
 * overview, status, sequence, link, firmware and composer panels in that order, because several of
 * them take a reference to a panel or receive log made before them. What the link controller
 * receives goes first to the sequence panel, then the status panel, the overview and the capture
 * panel's log in front of the log panel. Secondary windows are made by the accessors when first
 * asked for, and closing the window stops the receive timer before closing the link.
 */
#include "app/gui/TMainForm.h"

#include "app/gui/Glyphs.h"
#include "app/gui/StartupSequence.h"
#include "app/gui/StatusPanel.h"
#include "backend/BackendArguments.h"
#include "backend/DriverBackend.h"
#include "base/Clock.h"
#include "base/FileError.h"
#include "base/HexText.h"
#include "base/Prompter.h"
#include "base/Version.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "capture/gui/CapturePanel.h"
#include "compose/gui/ComposerPanel.h"
#include "compose/gui/TSelectForm.h"
#include "firmware/gui/FirmwarePanel.h"
#include "firmware/gui/TProgressForm.h"
#include "capture/CaptureRecorder.h"
#include "link/FtDriver.h"
#include "link/ReceiveLoop.h"
#include "link/ReceiveTimer.h"
#include "link/gui/LinkController.h"
#include "link/gui/QtReceiveTimer.h"
#include "link/gui/TLumoKonfigurator2SetForm.h"
#include "log/gui/LogFindBar.h"
#include "log/gui/LogPanel.h"
#include "log/gui/LogView.h"
#include "tools/gui/TEncryptForm.h"
#include "tools/gui/THexDecForm.h"
#include "tools/gui/ToolsPanel.h"
#include "overview/gui/OverviewPanel.h"
#include "sequence/gui/SequencePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

namespace lumo::app {

namespace {

// One width shared by the right column, the mode group box and the filter edit, so all three line
// up in the same column.
constexpr int kRightColumnWidth = 196;
// The grid's fixed row height; ParamGridTable::sizeHint reads it back through defaultSectionSize.
constexpr int kGridRowHeight = 24;
constexpr int kGridColumns = 5;

// Row 0 (titles) and column 0 (kind) of the parameter grid are fixed: drawn like a
// header and never opened for editing, whatever items the grid holds.
class FixedCellsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static bool isFixed(const QModelIndex& index) { return index.row() == 0 || index.column() == 0; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (isFixed(index)) {
            const QPalette& pal = option.palette;
            // The button colour is painted first so that a fixed cell looks like a header cell.
            painter->fillRect(option.rect, pal.color(QPalette::Button));
            QStyleOptionViewItem plain(option);
            // ContiguousSelection can take in row 0 or column 0; dropping the selected and focus
            // states keeps those cells from being drawn highlighted.
            plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // With no editor made, none of the grid's edit triggers, not even a plain key press, can
        // open a fixed cell.
        if (isFixed(index))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

QPushButton* glyphButton(const char* name, const QString& caption, Glyph glyph, QWidget* parent,
                         const QString& hint = QString())
{
    auto* b = new QPushButton(glyphIcon(glyph), caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setIconSize(QSize(20, 20));
    // A common minimum size keeps the button row even; auto-default is turned off so the button
    // never acts as a default button.
    b->setMinimumSize(104, 34);
    b->setAutoDefault(false);
    return b;
}

QToolButton* flatGlyphButton(const char* name, Glyph glyph, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(glyphIcon(glyph));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    // Fixed 28 x 28 so the history row's tool buttons stay square and the same size.
    b->setFixedSize(28, 28);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLabel* imageLabel(const char* name, Glyph glyph, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // Placed at 0,0 in its parent with no layout, so two labels made this way lie exactly over
    // each other.
    l->setGeometry(0, 0, 22, 22);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(glyphPixmap(glyph, 20));
    return l;
}

// The parameter grid asks for exactly its two rows and the horizontal scroll bar.
class ParamGridTable final : public QTableWidget {
public:
    ParamGridTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
    {
        // The fixed vertical policy makes layouts give the grid exactly its sizeHint height,
        // neither more nor less.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // With 24-pixel rows and two rows the table needs 48 pixels, plus the scroll bar's height
        // and the frame on top and bottom.
        const int rowsHeight = verticalHeader()->defaultSectionSize() * rowCount();
        return {QTableWidget::sizeHint().width(),
                rowsHeight + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
    }
    // The minimum width of 80 lets the grid shrink sideways and scroll, while its height stays
    // pinned to sizeHint.
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }
};

} // namespace

TMainForm::TMainForm(base::Prompter& prompter, base::Clock& clock, std::vector<std::filesystem::path> nameTableDirs,
                     QWidget* parent)
    : QMainWindow(parent), m_prompter(prompter), m_clock(clock), m_nameTableDirs(std::move(nameTableDirs))
{
    setObjectName("MainForm");
    setWindowTitle("Tester Lumo");
    setWindowIcon(glyphIcon(Glyph::App));
    // FormCreate hands controls and menu actions to the panels, so both must exist before it runs.
    createControls();
    createMenu();
    resize(kDesignWidth, kDesignHeight);
    // The minimum width equals the design width, so the window can only be made shorter, never
    // narrower.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    FormCreate();
    // Keyboard focus starts on the command list.
    PrikazLB->setFocus();
}

TMainForm::~TMainForm()
{
    // Before the widgets it drives go: the ID edit loses focus while the window is torn
    // down, which is no leaving.
    delete m_link;
    // The status sources test m_link for null, so clearing it makes them report no connection
    // instead of reaching a deleted controller.
    m_link = nullptr;
}

void TMainForm::createControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(8, 6, 8, 8);
    outer->setSpacing(6);

    // Log area and right column.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    outer->addLayout(top, 1);

    auto* logHost = new QWidget(central);
    logHost->setObjectName("LogArea");
    auto* logStack = new QStackedLayout(logHost);
    // Both views share the place; the filtered one lies on top and shows when it is
    // made visible.
    logStack->setStackingMode(QStackedLayout::StackAll);
    Vypis = new log::LogView(logHost);
    Vypis->setObjectName("Vypis");
    Filtred = new log::LogView(logHost);
    Filtred->setObjectName("Filtred");
    logStack->addWidget(Vypis);
    logStack->addWidget(Filtred);
    // In a StackAll layout the current widget lies on top. Filtred covers Vypis while visible, and
    // hiding it lets Vypis show through.
    logStack->setCurrentWidget(Filtred);
    Filtred->hide();
    auto* logColumn = new QVBoxLayout;
    logColumn->setSpacing(4);
    logColumn->addWidget(logHost, 1);
    HledatBar = new log::LogFindBar(central);
    HledatBar->hide();
    logColumn->addWidget(HledatBar);
    top->addLayout(logColumn, 1);

    auto* right = new QWidget(central);
    right->setObjectName("RightColumn");
    right->setFixedWidth(kRightColumnWidth);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(6);
    PrikazLB = new QListWidget(right);
    PrikazLB->setObjectName("PrikazLB");
    QFont bold = PrikazLB->font();
    bold.setBold(true);
    PrikazLB->setFont(bold);
    // One item per kind, in code order: row i is kind i + 1.
    for (const bus::KindInfo& kind : bus::kindTable())
        PrikazLB->addItem(QString::fromLatin1(kind.name.data(), static_cast<qsizetype>(kind.name.size())));
    // Row 0 is selected so a kind is chosen from the start.
    PrikazLB->setCurrentRow(0);
    PrikazLB->setMinimumHeight(80);
    rightLayout->addWidget(PrikazLB, 1);
    ProhledatButton = glyphButton("ProhledatButton", "Prohledat USB", Glyph::Search, right);
    rightLayout->addWidget(ProhledatButton);
    SeznamZarizeni = new QComboBox(right);
    SeznamZarizeni->setObjectName("SeznamZarizeni");
    rightLayout->addWidget(SeznamZarizeni);
    FirmwareLabel = new QLabel("Konfigurátor", right);
    FirmwareLabel->setObjectName("FirmwareLabel");
    FirmwareLabel->setAlignment(Qt::AlignCenter);
    QFont small = FirmwareLabel->font();
    // The firmware label uses 85 % of the list's point size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    FirmwareLabel->setFont(small);
    rightLayout->addWidget(FirmwareLabel);
    top->addWidget(right);

    // Button row.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    outer->addLayout(buttons);
    VysliButton = glyphButton("VysliButton", "Vyšli", Glyph::Send, central);
    // The hints name the menu items' shortcuts (createMenu) and Esc (keyPressEvent).
    PrijimatButton = glyphButton("PrijimatButton", "Přijímat", Glyph::Receive, central, "Přijímat (F5)");
    ZastavitButton = glyphButton("ZastavitButton", "Zastavit", Glyph::Stop, central, "Zastavit (Esc, F6)");
    SmazatButton = glyphButton("SmazatButton", "Smazat", Glyph::Clear, central, "Smazat výpis (Ctrl+L)");
    buttons->addWidget(VysliButton);
    buttons->addSpacing(10);
    buttons->addWidget(PrijimatButton);
    buttons->addWidget(ZastavitButton);
    buttons->addSpacing(10);
    buttons->addWidget(SmazatButton);
    buttons->addSpacing(22);
    Label1 = new QLabel("ID =", central);
    Label1->setObjectName("Label1");
    buttons->addWidget(Label1);
    // Starts with bus::kDefaultDevId written by base::hex2.
    IDEdit = new QLineEdit(QString::fromStdString(base::hex2(bus::kDefaultDevId)), central);
    IDEdit->setObjectName("IDEdit");
    IDEdit->setFixedWidth(44);
    IDEdit->setAlignment(Qt::AlignCenter);
    buttons->addWidget(IDEdit);
    buttons->addSpacing(22);
    auto* checks = new QGridLayout;
    checks->setVerticalSpacing(2);
    checks->setHorizontalSpacing(10);
    CasyCheckBox = new QCheckBox("Časy", central);
    CasyCheckBox->setObjectName("CasyCheckBox");
    PotvrzeniCheckBox = new QCheckBox("Potvrzení", central);
    PotvrzeniCheckBox->setObjectName("PotvrzeniCheckBox");
    VyslaneCheckBox = new QCheckBox("Vyslané", central);
    VyslaneCheckBox->setObjectName("VyslaneCheckBox");
    VyslaneCheckBox->setToolTip("Zprávy vyslané tímto programem ukazovat ve výpisu");
    // Sent messages show in the log by default; the other two boxes start unchecked.
    VyslaneCheckBox->setChecked(true);
    // Items in the order of log::TimeColumn.
    CasNaRadkuComboBox = new QComboBox(central);
    CasNaRadkuComboBox->setObjectName("CasNaRadkuComboBox");
    CasNaRadkuComboBox->addItems({"bez času", "datum a čas", "od první zprávy", "od předchozí"});
    CasNaRadkuComboBox->setToolTip("Čas na řádku: čas každé zprávy na začátku jejího řádku");
    checks->addWidget(CasyCheckBox, 0, 0);
    checks->addWidget(CasNaRadkuComboBox, 0, 1);
    checks->addWidget(PotvrzeniCheckBox, 1, 0);
    checks->addWidget(VyslaneCheckBox, 1, 1);
    buttons->addLayout(checks);
    buttons->addStretch(1);
    RadioGroup1 = new QGroupBox("Mód", central);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setFixedWidth(kRightColumnWidth);
    auto* modes = new QHBoxLayout(RadioGroup1);
    modes->setContentsMargins(10, 2, 10, 4);
    // The ids given here are what checkedId, and so radioGroup1ItemIndex, returns.
    RadioGroup1Buttons = new QButtonGroup(RadioGroup1);
    RadioGroup1Buttons->setObjectName("RadioGroup1Buttons");
    auto* debug = new QRadioButton("Debug", RadioGroup1);
    debug->setObjectName("RadioGroup1Debug");
    auto* config = new QRadioButton("Config", RadioGroup1);
    config->setObjectName("RadioGroup1Config");
    RadioGroup1Buttons->addButton(debug, 0);
    RadioGroup1Buttons->addButton(config, 1);
    // With Debug checked from the start, checkedId returns 0 rather than -1 before the user picks
    // a mode.
    debug->setChecked(true);
    modes->addWidget(debug, 1);
    modes->addWidget(config, 1);
    buttons->addWidget(RadioGroup1);

    // History row.
    auto* history = new QHBoxLayout;
    history->setSpacing(4);
    outer->addLayout(history);
    PoslanoComboBox = new QComboBox(central);
    PoslanoComboBox->setObjectName("PoslanoComboBox");
    PoslanoComboBox->setEditable(true);
    // NoInsert: text typed and confirmed in the edit field is not added to the list by the combo
    // box itself.
    PoslanoComboBox->setInsertPolicy(QComboBox::NoInsert);
    PoslanoComboBox->setEditText("PoslanoComboBox");
    QFont mono = PoslanoComboBox->font();
    // Several families are tried in order; the TypeWriter hint and fixed pitch still pick some
    // monospace font if none of them is installed.
    mono.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFixedPitch(true);
    PoslanoComboBox->setFont(mono);
    history->addWidget(PoslanoComboBox, 1);
    CopyBackBtn = flatGlyphButton("CopyBackBtn", Glyph::CopyBack, QString(), central);
    SaveBtn = flatGlyphButton("SaveBtn", Glyph::Save, "Uložit příkazy", central);
    OpenBtn = flatGlyphButton("OpenBtn", Glyph::Open, "Načíst příkazy", central);
    history->addWidget(CopyBackBtn);
    history->addWidget(SaveBtn);
    history->addWidget(OpenBtn);
    history->addSpacing(4);
    // GoodImage and BadImage share one place; exactly one of them shows.
    auto* validity = new QWidget(central);
    validity->setObjectName("ValidityImages");
    validity->setFixedSize(22, 22);
    GoodImage = imageLabel("GoodImage", Glyph::Good, validity);
    BadImage = imageLabel("BadImage", Glyph::Bad, validity);
    // Only BadImage shows at the start.
    GoodImage->hide();
    history->addWidget(validity);
    history->addSpacing(14);
    FiltrCheckBox = new QCheckBox("Filtr", central);
    FiltrCheckBox->setObjectName("FiltrCheckBox");
    history->addWidget(FiltrCheckBox);
    FiltrEdit = new QLineEdit("FiltrEdit", central);
    FiltrEdit->setObjectName("FiltrEdit");
    FiltrEdit->setFixedWidth(kRightColumnWidth);
    history->addWidget(FiltrEdit);

    // Parameter grid: row 0 titles, row 1 values.
    VstupSG = new ParamGridTable(2, kGridColumns, central);
    VstupSG->setObjectName("VstupSG");
    // The grid is the delegate's parent, so the delegate lives as long as the grid.
    VstupSG->setItemDelegate(new FixedCellsDelegate(VstupSG));
    VstupSG->horizontalHeader()->hide();
    VstupSG->verticalHeader()->hide();
    VstupSG->horizontalHeader()->setDefaultSectionSize(70);
    VstupSG->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    // A fixed row height keeps the rows at the height sizeHint assumes.
    VstupSG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The horizontal bar is always on because sizeHint counts its height. The vertical one is off
    // because both rows always fit.
    VstupSG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VstupSG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VstupSG->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    VstupSG->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AnyKeyPressed makes typing start an edit in a value cell; the delegate stops this in row 0
    // and column 0.
    VstupSG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    outer->addWidget(VstupSG);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The timer is only configured here, not started.
    Timer1->setInterval(link::kReceiveTickMs);
    // Panels receive this wrapper around Timer1 (the timer1 fields in FormCreate), not the QTimer
    // itself.
    m_receiveTimer = new link::QtReceiveTimer(Timer1);
}

void TMainForm::createMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    // Each action also gets its Qt object name, matching the member it is stored in.
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };

    // "&" marks each caption's mnemonic (Alt+letter); the captions read without it.
    QMenu* soubor = bar->addMenu("&Soubor");
    soubor->setObjectName("MenuItem1");
    MenuItem3 = item(soubor, "MenuItem3", "&Uložit");
    MenuItem3->setIcon(glyphIcon(Glyph::Save));
    MenuItem3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    soubor->addSeparator();
    OtevritZaznamItem = item(soubor, "OtevritZaznamItem", "&Otevřít záznam…");
    OtevritZaznamItem->setIcon(glyphIcon(Glyph::Open));
    OtevritZaznamItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    NahravatItem = item(soubor, "NahravatItem", "&Nahrávat do souboru…");
    UlozitPcapngItem = item(soubor, "UlozitPcapngItem", "Uložit záznam jako &pcapng…");

    QMenu* zobrazit = bar->addMenu("&Zobrazit");
    zobrazit->setObjectName("ZobrazitMenu");
    HledatItem = item(zobrazit, "HledatItem", "&Hledat…");
    HledatItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    HledatDalsiItem = item(zobrazit, "HledatDalsiItem", "Hledat &další");
    HledatDalsiItem->setShortcut(QKeySequence(Qt::Key_F3));
    HledatPredchoziItem = item(zobrazit, "HledatPredchoziItem", "Hledat &předchozí");
    HledatPredchoziItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    zobrazit->addSeparator();
    FiltrItem = item(zobrazit, "FiltrItem", "&Filtr");
    FiltrItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    SmazatItem = item(zobrazit, "SmazatItem", "S&mazat");
    SmazatItem->setIcon(glyphIcon(Glyph::Clear));
    SmazatItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    SledovatKonecItem = item(zobrazit, "SledovatKonecItem", "&Sledovat konec");
    // Scroll Lock toggles following the end of the log, beside the menu item.
    SledovatKonecItem->setShortcut(QKeySequence(Qt::Key_ScrollLock));
    zobrazit->addSeparator();
    OmezeniVypisuItem = item(zobrazit, "OmezeniVypisuItem", "&Omezení výpisu a kruhový záznam…");

    QMenu* hardware = bar->addMenu("&Hardware");
    hardware->setObjectName("MenuItem2");
    MenuItem4 = item(hardware, "MenuItem4", "Prohledat &USB");
    MenuItem4->setIcon(glyphIcon(Glyph::Search));
    MenuItem5 = item(hardware, "MenuItem5", "&Přijímat");
    MenuItem5->setIcon(glyphIcon(Glyph::Receive));
    MenuItem5->setShortcut(QKeySequence(Qt::Key_F5));
    MenuItem6 = item(hardware, "MenuItem6", "&Zastavit");
    MenuItem6->setIcon(glyphIcon(Glyph::Stop));
    // Esc stops too, when no control takes it (keyPressEvent).
    MenuItem6->setShortcut(QKeySequence(Qt::Key_F6));
    hardware->addSeparator();
    MenuItem7 = item(hardware, "MenuItem7", "Nahrát &firmware");
    MenuItem8 = item(hardware, "MenuItem8", "Nastavní &hardwaru");
    hardware->addSeparator();
    MenuOpakovat = item(hardware, "MenuOpakovat", "&Opakovat = 5");
    MenuRychleHledat = item(hardware, "MenuRychleHledat", "&Rychle hledat");

    QMenu* nastroje = bar->addMenu("&Nástroje");
    nastroje->setObjectName("MenuItem9");
    MenuItem10 = item(nastroje, "MenuItem10", "&Hex/Dec translator");
    BytyNaDouble = item(nastroje, "BytyNaDouble", "&Byty na Double");
    SifrovaniItem = item(nastroje, "SifrovaniItem", "Š&ifrování");
    nastroje->addSeparator();
    PrehledItem = item(nastroje, "PrehledItem", "Přehled &sběrnice");
    GrafItem = item(nastroje, "GrafItem", "&Graf hodnot");
    nastroje->addSeparator();
    SekvenceItem = item(nastroje, "SekvenceItem", "&Testovací sekvence…");
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Only Esc with no modifier counts. Clicking the button runs whatever is connected to it, so
    // Esc does exactly what "Zastavit" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ZastavitButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::FormCreate()
{
    // The build date is added to this title at the end of FormCreate.
    setWindowTitle(QStringLiteral("Tester Lumo v ") + QString::fromStdString(base::FileVersionText()));

    log::LogPanelWidgets w;
    w.vypis = Vypis;
    w.filtred = Filtred;
    w.filtrCheckBox = FiltrCheckBox;
    w.filtrEdit = FiltrEdit;
    w.smazatButton = SmazatButton;
    w.casyCheckBox = CasyCheckBox;
    w.potvrzeniCheckBox = PotvrzeniCheckBox;
    w.vyslaneCheckBox = VyslaneCheckBox;
    w.casNaRadkuComboBox = CasNaRadkuComboBox;
    w.saveAction = MenuItem3;
    w.timer1 = m_receiveTimer;
    w.findBar = HledatBar;
    w.findAction = HledatItem;
    w.findNextAction = HledatDalsiItem;
    w.findPreviousAction = HledatPredchoziItem;
    w.filterAction = FiltrItem;
    w.clearAction = SmazatItem;
    w.followAction = SledovatKonecItem;
    // The log panel comes first: the capture, tools and overview panels take it by reference just
    // below.
    m_logPanel = new log::LogPanel(w, m_prompter, m_clock, m_nameTables, this);
    capture::CapturePanelWidgets capw;
    capw.nahravatItem = NahravatItem;
    capw.otevritZaznamItem = OtevritZaznamItem;
    capw.ulozitPcapngItem = UlozitPcapngItem;
    capw.omezeniItem = OmezeniVypisuItem;
    m_capturePanel = new capture::CapturePanel(capw, m_prompter, m_clock, *m_logPanel, m_nameTables, this);

    tools::ToolsPanelWidgets tw;
    tw.menuItem10 = MenuItem10;
    tw.bytyNaDouble = BytyNaDouble;
    tw.sifrovaniItem = SifrovaniItem;
    m_toolsPanel = new tools::ToolsPanel(tw, m_prompter, *m_logPanel, this);
    // The two windows are made only when the tools panel asks for them, through selectForm-style
    // accessors.
    m_toolsPanel->setWindowSources([this] { return &hexDecForm(); }, [this] { return &encryptForm(); });

    // The receive loop writes to the overview, which passes everything on to the capture
    // recorder in front of the log.
    overview::OverviewWidgets ow;
    ow.prehledAction = PrehledItem;
    ow.grafAction = GrafItem;
    ow.owner = this;
    // The overview passes what it reads on to the capture panel's receive log.
    m_overviewPanel = new overview::OverviewPanel(ow, m_clock, m_nameTables, m_prompter, *m_logPanel,
                                                  m_capturePanel->receiveLog(), this);

    // The status bar counts what the receive loop reads before the overview sees it.
    StatusSources ss;
    // While a lost configurator is looked for, the timer runs but nothing is received.
    ss.receiving = [this] { return m_link && m_link->connectionState().receiving; };
    // An empty path while not recording empties the recording label, which then hides.
    ss.recordingPath = [this] {
        const capture::CaptureRecorder& r = m_capturePanel->recorder();
        return r.recording() ? r.path() : std::string();
    };
    // The load is taken from a statistics snapshot at the current clock tick.
    ss.load = [this] { return m_overviewPanel->statistics().snapshot(m_clock.tickMs()).load; };
    ss.connection = [this] {
        ConnectionInfo c;
        if (!m_link)
            return c;
        const link::ConnectionState s = m_link->connectionState();
        // Lost is tested first, so a state marked both lost and connected shows as Lost.
        c.state = s.lost ? LinkState::Lost : s.connected ? LinkState::Connected : LinkState::Disconnected;
        c.port = s.port;
        c.description = s.description;
        return c;
    };
    // The status panel counts and then passes everything on to the overview's receive log.
    m_statusPanel = new StatusPanel(statusBar(), std::move(ss), m_overviewPanel->receiveLog(), this);

    link::LinkWidgets lw;
    lw.prohledatButton = ProhledatButton;
    lw.prijimatButton = PrijimatButton;
    lw.zastavitButton = ZastavitButton;
    lw.prohledatAction = MenuItem4;
    lw.prijimatAction = MenuItem5;
    lw.zastavitAction = MenuItem6;
    lw.settingsAction = MenuItem8;
    lw.rychleHledatAction = MenuRychleHledat;
    lw.seznamZarizeni = SeznamZarizeni;
    lw.firmwareLabel = FirmwareLabel;
    lw.radioGroup1 = RadioGroup1Buttons;
    lw.idEdit = IDEdit;
    lw.timer1 = m_receiveTimer;
    // A test sequence running sees the traffic before the rest of the window does.
    sequence::SequenceWidgets qw;
    qw.sekvenceItem = SekvenceItem;
    qw.owner = this;
    // These lambdas capture this and read m_link and m_composerPanel only when called, so they may
    // name members set further down. They must not run before the end of FormCreate.
    qw.linkParts = [this] {
        return compose::SendLink{&m_link->link(), &m_link->discovery(), &m_link->receiveLoop().timer()};
    };
    qw.startReceiving = [this] { m_link->PrijimatButtonClick(); };
    qw.receiving = [this] { return m_link->connectionState().receiving; };
    qw.repeatCount = [this] { return m_composerPanel->sender().RepeatCount(); };
    // Sequence sends are echoed to the log just as the composer's are.
    qw.sentEcho = [this](const bus::Bytes& b, int repeat) { m_logPanel->logSent(b, repeat); };
    // The sequence panel passes what it sees on to the status panel's receive log.
    m_sequencePanel =
        new sequence::SequencePanel(qw, m_prompter, m_clock, m_nameTables, m_statusPanel->receiveLog(), this);
    // The link controller's receive loop feeds the sequence panel, the head of the chain. The
    // driver lambda runs only when the controller wants a driver, and m_windows.settingsForm is
    // still null here.
    m_link = new link::LinkController(lw, [this] { return driverFromArguments(); }, m_prompter, m_clock,
                                      m_sequencePanel->receiveLog(), m_windows.settingsForm, this);
    // With no settings form given, the controller can have one made through this accessor.
    m_link->setSettingsFormMaker([this] { return &settingsForm(); });
    firmware::FirmwareWidgets fw;
    fw.menuItem7 = MenuItem7;
    // The connection is gathered again at each call, so it follows whatever discovery and timer
    // the link controller holds then.
    m_firmwarePanel = new firmware::FirmwarePanel(
        fw,
        [this] {
            link::LinkController& c = linkController();
            return firmware::FirmwareConnection{&c.discovery(), &c.receiveLoop().timer(), &progressForm()};
        },
        this, this);

    compose::ComposerWidgets cw;
    cw.prikazLB = PrikazLB;
    cw.vstupSG = VstupSG;
    cw.poslanoComboBox = PoslanoComboBox;
    cw.copyBackBtn = CopyBackBtn;
    cw.saveBtn = SaveBtn;
    cw.openBtn = OpenBtn;
    cw.goodImage = GoodImage;
    cw.badImage = BadImage;
    cw.vysliButton = VysliButton;
    cw.menuOpakovat = MenuOpakovat;
    // Null during construction. The composer then makes the window through makeSelectForm, or gets
    // one later from setOtherWindows.
    cw.selectForm = m_windows.selectForm;
    cw.makeSelectForm = [this] { return &selectForm(); };
    // The link's parts and the address as they are when the composer needs them: the
    // driver is made on first use and may be replaced.
    auto linkParts = [this] {
        return compose::SendLink{&m_link->link(), &m_link->discovery(), &m_link->receiveLoop().timer()};
    };
    m_composerPanel = new compose::ComposerPanel(cw, m_nameTables, m_prompter, m_clock, linkParts,
                                                 [this] { return m_link->devId(); }, this);
    // Every send from the composer's sender is echoed to the log with its repeat count.
    m_composerPanel->sender().setSentEcho([this](const bus::Bytes& b, int repeat) { m_logPanel->logSent(b, repeat); });

    // A table that exists but cannot be read is said in the error box; the program
    // starts with empty tables (names are then shown as numbers).
    try {
        // The panels made above were handed m_nameTables by reference before this load.
        m_nameTables = base::LoadNameTables(m_nameTableDirs);
    } catch (const base::FileError& e) {
        m_nameTables = {};
        // The error is shown once in a box and start-up goes on.
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
    setWindowTitle(windowTitle() + ", build " + QString::fromLatin1(base::kBuildDate));
    // The device list starts empty with no text; discovery through the link controller fills it.
    SeznamZarizeni->clear();
    SeznamZarizeni->setCurrentText(QString());
}

void TMainForm::FormClose()
{
    // Receiving stops before the link closes, with a 200 ms pause on m_clock in between.
    m_receiveTimer->setEnabled(false);
    m_clock.sleepMs(200);
    m_link->closeLink();
}

void TMainForm::setOtherWindows(const OtherWindows& windows)
{
    // All five pointers are replaced. The link controller and composer received null forms in
    // FormCreate, so they get the new ones here.
    m_windows = windows;
    m_link->setSettingsForm(windows.settingsForm);
    m_composerPanel->setSelectForm(windows.selectForm);
}

namespace {

// Makes one of windows 2 to 5 into `slot` when it is not there yet.
template <typename Form>
Form& madeOnFirstUse(Form*& slot, TMainForm* owner, int density)
{
    // The form is stored in the slot inside m_windows, so later calls return the same window and
    // otherWindows() lists it.
    if (!slot) {
        slot = new Form(owner);
        // Density 0, the default, leaves the form as designed; a positive density rescales it
        // once, when it is made.
        if (density > 0)
            ScaleForm(slot, density);
    }
    return *slot;
}

} // namespace

compose::TSelectForm& TMainForm::selectForm() { return madeOnFirstUse(m_windows.selectForm, this, m_formDensity); }
firmware::TProgressForm& TMainForm::progressForm()
{
    return madeOnFirstUse(m_windows.progressForm, this, m_formDensity);
}
link::TLumoKonfigurator2SetForm& TMainForm::settingsForm()
{
    return madeOnFirstUse(m_windows.settingsForm, this, m_formDensity);
}
tools::THexDecForm& TMainForm::hexDecForm() { return madeOnFirstUse(m_windows.hexDecForm, this, m_formDensity); }

tools::TEncryptForm& TMainForm::encryptForm()
{
    // Unlike the other four windows, this one is never rescaled, and it is given the prompter
    // right after it is made.
    if (!m_windows.encryptForm) {
        m_windows.encryptForm = new tools::TEncryptForm(this);
        m_windows.encryptForm->setPrompter(&m_prompter);
    }
    return *m_windows.encryptForm;
}

// Reads the address from the link controller; it must exist, which it does from FormCreate until
// the destructor.
int TMainForm::devId() const { return m_link->devId(); }

std::unique_ptr<link::FtDriver> TMainForm::driverFromArguments()
{
    std::vector<std::string> args;
    const QStringList qtArgs = QCoreApplication::arguments();
    // Index 0 is the program itself and is skipped; the backend parser gets only the real
    // arguments.
    for (qsizetype i = 1; i < qtArgs.size(); ++i)
        args.push_back(qtArgs[i].toStdString());
    backend::DriverBackend backend = backend::selectDriverBackend(backend::ParseBackendArguments(args), m_clock);
    // Any notice is shown before the driver is handed over.
    tellBackendNotice(backend.notice);
    return std::move(backend.driver);
}

void TMainForm::setDriverBackend(backend::DriverBackend backend)
{
    tellBackendNotice(backend.notice);
    // Replaces the link controller's driver, so driverFromArguments is not used for it afterwards.
    m_link->setDriver(std::move(backend.driver));
}

void TMainForm::tellBackendNotice(const std::string& notice)
{
    // An empty notice means nothing to tell.
    if (notice.empty())
        return;
    std::cerr << notice << "\n";
#ifdef _WIN32
    // A window program on Windows has no console: stderr reaches nobody there.
    m_prompter.message(base::PromptKind::Warning, notice, base::PromptButtons::Ok);
#endif
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The close is always accepted, after the link has been closed.
    FormClose();
    event->accept();
}

// Returns 0 for Debug or 1 for Config, the ids set in createControls.
int TMainForm::radioGroup1ItemIndex() const { return RadioGroup1Buttons->checkedId(); }

} // namespace lumo::app
