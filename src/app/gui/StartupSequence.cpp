/*
 * Starts the program and rescales windows drawn for one screen density to the real one. runTester
 * first answers terminal-only requests and headless plot exports without any window, and otherwise
 * builds the application, Qt's Czech translations, the prompters, the settings store, the main
 * window, the density option and the remembered settings, then runs the event loop. Scaler walks a
 * widget tree depth first, scaling size limits, layouts and geometry by screen DPI over design
 * density, with separate factors for the horizontal and vertical axes.
 */
#include "app/gui/StartupSequence.h"

#include "app/Startup.h"
#include "app/gui/Probe.h"
#include "app/gui/QtPrompter.h"
#include "app/gui/QtTranslations.h"
#include "app/gui/RememberedSettings.h"
#include "app/gui/TMainForm.h"
#include "app/gui/TesterApplication.h"
#include "backend/BackendArguments.h"
#include "base/Clock.h"
#include "base/FileError.h"
#include "base/NameTables.h"
#include "base/Settings.h"
#include "log/HtmlExporter.h"
#include "log/gui/LogView.h"
#include "overview/PlotRequest.h"
#include "overview/gui/PlotReport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <system_error>

namespace lumo::app {

namespace {

// x(v) is MulDiv(v, dpiX, density); with density 96 and dpiX 120, x(96) gives 120.
struct Scaler {
    int dpiX, dpiY, density;

    int x(int v) const { return MulDiv(v, dpiX, density); }
    int y(int v) const { return MulDiv(v, dpiY, density); }
    // QWIDGETSIZE_MAX means no limit, and it is kept rather than scaled.
    int xLimit(int v) const { return v >= QWIDGETSIZE_MAX ? v : x(v); }
    int yLimit(int v) const { return v >= QWIDGETSIZE_MAX ? v : y(v); }
    bool shrinksX() const { return dpiX < density; }
    bool shrinksY() const { return dpiY < density; }

    void layout(QLayout* l) const
    {
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(x(m.left()), y(m.top()), x(m.right()), y(m.bottom()));
        // Negative spacing means the style's default, which is left alone.
        if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            if (grid->horizontalSpacing() > 0)
                grid->setHorizontalSpacing(x(grid->horizontalSpacing()));
            if (grid->verticalSpacing() > 0)
                grid->setVerticalSpacing(y(grid->verticalSpacing()));
        } else if (l->spacing() > 0) {
            const auto* box = qobject_cast<QBoxLayout*>(l);
            // Only top-to-bottom and bottom-to-top box layouts use the vertical factor; every
            // other layout uses the horizontal one.
            const bool vertical = box && (box->direction() == QBoxLayout::TopToBottom ||
                                          box->direction() == QBoxLayout::BottomToTop);
            l->setSpacing(vertical ? y(l->spacing()) : x(l->spacing()));
        }
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* item = l->itemAt(i);
            // Spacers are resized in place with their policies kept, nested layouts recurse, and
            // widgets inside layouts are reached through tree's walk of children.
            if (QSpacerItem* spacer = item->spacerItem()) {
                const QSize s = spacer->sizeHint();
                const QSizePolicy p = spacer->sizePolicy();
                spacer->changeSize(x(s.width()), y(s.height()), p.horizontalPolicy(), p.verticalPolicy());
            } else if (QLayout* inner = item->layout()) {
                layout(inner);
            }
        }
        // Invalidating makes the layout recompute with the new margins and spacing.
        l->invalidate();
    }

    // Only limits that were set are touched (a zero minimum or an unlimited maximum
    // stays as it is, so layouts keep deciding them); the smaller limit moves first.
    void limits(QWidget* w) const
    {
        // Both limits are read before either one changes.
        const QSize minS = w->minimumSize();
        const QSize maxS = w->maximumSize();
        auto width = [&] {
            if (minS.width() > 0) w->setMinimumWidth(x(minS.width()));
            if (maxS.width() < QWIDGETSIZE_MAX) w->setMaximumWidth(xLimit(maxS.width()));
        };
        auto widthMaxFirst = [&] {
            if (maxS.width() < QWIDGETSIZE_MAX) w->setMaximumWidth(xLimit(maxS.width()));
            if (minS.width() > 0) w->setMinimumWidth(x(minS.width()));
        };
        auto height = [&] {
            if (minS.height() > 0) w->setMinimumHeight(y(minS.height()));
            if (maxS.height() < QWIDGETSIZE_MAX) w->setMaximumHeight(yLimit(maxS.height()));
        };
        auto heightMaxFirst = [&] {
            if (maxS.height() < QWIDGETSIZE_MAX) w->setMaximumHeight(yLimit(maxS.height()));
            if (minS.height() > 0) w->setMinimumHeight(y(minS.height()));
        };
        // The order keeps minimum ≤ maximum at every step: growing a 100..100 width by 1.5 sets
        // the maximum to 150 first; setting the minimum first would briefly give 150 over 100.
        shrinksX() ? width() : widthMaxFirst();
        shrinksY() ? height() : heightMaxFirst();
    }

    void tree(QWidget* w) const
    {
        // Limits are scaled before geometry so the new size is not clamped by the old limits.
        limits(w);
        if (QLayout* l = w->layout())
            layout(l);
        const QRect g = w->geometry();
        if (w->isWindow()) {
            // A window moves only if it was placed explicitly; otherwise the window manager's
            // position stays.
            if (w->testAttribute(Qt::WA_Moved))
                w->move(x(w->x()), y(w->y()));
            w->resize(x(g.width()), y(g.height()));
        } else {
            w->setGeometry(x(g.x()), y(g.y()), x(g.width()), y(g.height()));
        }
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (cw && !cw->isWindow())
                tree(cw);
        }
    }
};

// Only plain windows and dialogs count, not popups, tooltips or other top-level kinds.
bool isForm(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

int screenDensity()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the design density is used, so nothing gets rescaled.
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : kDesignDensity;
}

void scaleWidgetTree(QWidget* widget, int screenDpiX, int screenDpiY, int density)
{
    // A null widget or a non-positive density is ignored, which also keeps zero out of the
    // divisor.
    if (widget && density > 0)
        Scaler{screenDpiX, screenDpiY, density}.tree(widget);
}

void ScaleForms(int density)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isForm(w))
            ScaleForm(w, density);
}

void ScaleForm(QWidget* form, int density)
{
    // Only the vertical density is compared, so a form is skipped when that matches, even if the
    // horizontal density differs.
    if (density == screenDensity())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpiX = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : kDesignDensity;
    scaleWidgetTree(form, dpiX, screenDensity(), density);
}

int applyDensityOption(const std::vector<std::string>& args)
{
    const std::string text = readDensityOption(args);
    // When scaling is not requested, nothing is scaled and 0 is returned.
    if (!scalingRequested(text))
        return 0;
    const int density = densityFromOption(text);
    // This reaches only windows that exist now; later ones get the density through setFormDensity.
    ScaleForms(density);
    return density;
}

std::vector<std::filesystem::path> nameTableSearchDirs(const std::vector<std::string>& args)
{
    base::NameTableChoice choice = base::chooseNameTableDirs(backend::ParseBackendArguments(args).simulate);
    if (!choice.notice.empty())
        std::cerr << choice.notice << '\n';
    return std::move(choice.dirs);
}

std::unique_ptr<TMainForm> createWindows(base::Prompter& prompter, base::Clock& clock,
                                         std::vector<std::filesystem::path> nameTableDirs)
{
    return std::make_unique<TMainForm>(prompter, clock, std::move(nameTableDirs));
}

std::unique_ptr<TMainForm> startWindows(base::Prompter& prompter, base::Clock& clock,
                                        std::vector<std::filesystem::path> nameTableDirs,
                                        const std::vector<std::string>& args)
{
    std::unique_ptr<TMainForm> mainForm = createWindows(prompter, clock, std::move(nameTableDirs));
    // 0 is passed when the option asks for no scaling.
    mainForm->setFormDensity(applyDensityOption(args));
    return mainForm;
}

namespace {

// lumo-tester --plot …: a capture's plot into files, without a window, then the end.
int runPlotExport(int argc, char** argv, const std::vector<std::string>& args)
{
    // Drawn offscreen: no display is needed (a platform chosen by the user stays).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // The offscreen platform reads font files from a folder itself, by default one inside
    // Qt's own tree, which an installation does not have: the system's fonts instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && !qEnvironmentVariableIsEmpty("WINDIR"))
        qputenv("QT_QPA_FONTDIR", (qEnvironmentVariable("WINDIR") + QStringLiteral("\\Fonts")).toLocal8Bit());
#endif
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication app(argc, argv);
    base::SystemClock clock;
    base::NameTables tables;
    try {
        // A table that fails to load is only reported, and the plot still runs with whatever
        // tables were loaded.
        tables = base::LoadNameTables(nameTableSearchDirs(args));
    } catch (const base::FileError& e) {
        std::cerr << "lumo-tester --plot: " << e.what() << '\n';
    }
    return overview::runPlotCommand(args, tables, clock, std::cout, std::cerr);
}

} // namespace

int runTester(int argc, char** argv)
{
    {
        // Drops the program name; std::min keeps this correct when argc is 0.
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        // Answered before any window system is needed, so that they work on a bare terminal.
        if (const auto answer = terminalAnswer(args)) {
            std::cout << *answer;
            return 0;
        }
        if (overview::wantsPlot(args))
            return runPlotExport(argc, argv, args);
    }
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kDesktopId));
    TesterApplication app(argc, argv);
    // A null result, meaning no translations were found, leaves Qt in English.
    installQtTranslations(app);
    base::SystemClock clock;
    QtPrompter boxes;
    app.setPrompter(&boxes);

    std::vector<std::string> args;
    const QStringList qtArgs = QCoreApplication::arguments();
    // Starts at index 1 to skip the program name.
    for (qsizetype i = 1; i < qtArgs.size(); ++i)
        args.push_back(qtArgs[i].toStdString());
    // Arguments the start-up does not know are left alone: the configurator link reads
    // its own (--simulate, --port PATH[=Description]) from the same list.

    const std::unique_ptr<base::Settings> settings =
        settingsWanted(args) ? userSettings() : std::make_unique<base::MemorySettings>();
    // The settings and the prompter are declared before mainForm, so they outlive the window and
    // the RememberedSettings it owns, which hold references to both.
    base::RememberingPrompter prompter(boxes, *settings);
    std::unique_ptr<TMainForm> mainForm = startWindows(prompter, clock, nameTableSearchDirs(args), args);
    // Its QObject parent is the main form, which deletes it.
    new RememberedSettings(*mainForm, *settings, prompter); // owned by the window
    if (probeWanted()) {
        reportFirstPaint(mainForm.get());
        const log::LogView* vypis = mainForm->findChild<log::LogView*>("Vypis");
        // The callback yields the log view's plain text, or an empty string when no view named
        // "Vypis" exists.
        answerLogRequests(mainForm.get(), [vypis] {
            return vypis ? log::HtmlExporter::plainText(vypis->document()) : std::string();
        });
    }
    mainForm->show();
    // Returns the event loop's exit code as the program's.
    return app.exec();
}

} // namespace lumo::app
