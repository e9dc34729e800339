#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace lumo::tools {
class TEncryptForm;
}

namespace lumo::base {
class Clock;
class Prompter;
} // namespace lumo::base

namespace lumo::app {

class TMainForm;

// The screen density that window layouts are compared with (logical dots per inch of
// the primary screen, vertical).
int screenDensity();

// Rescales one window or control drawn for `density` to the given screen densities,
// then its child controls, depth first in their list order (child windows are left
// to themselves). Left and width go by the horizontal density, top and height by the
// vertical one; explicit size limits and the layouts' margins, spacing and fixed gaps
// go along, so that laid-out windows keep their proportions. A top-level window keeps
// the position chosen by the window manager unless it was placed explicitly.
void scaleWidgetTree(QWidget* widget, int screenDpiX, int screenDpiY, int density);

// Rescales every window that exists now from `density` to the screen's density;
// nothing when they are equal.
void ScaleForms(int density);

// Start-up steps 3 and 4: reads the density option from the program's arguments
// (without the program name) and rescales the windows unless it says "noset".
void applyDensityOption(const std::vector<std::string>& args);

// Where the name tables are read from: the current folder, the program's folder, the
// user's and the system's data folder; with --simulate among the arguments and no tables
// there, the sample tables (said once on stderr).
std::vector<std::filesystem::path> nameTableSearchDirs(const std::vector<std::string>& args);

// Creates windows 1 to 5 in order: the main window, then the selection dialog, the
// progress window, the settings dialog and the translator, owned by the main window.
std::unique_ptr<TMainForm> createWindows(base::Prompter& prompter, base::Clock& clock,
                                         std::vector<std::filesystem::path> nameTableDirs);

// Creates window 6, the cipher tool; called after the rescaling.
tools::TEncryptForm* createCipherWindow(TMainForm& mainForm);

// Start-up steps 2 to 5: windows 1 to 5, the density option from the program's
// arguments (without the program name), then the cipher window.
std::unique_ptr<TMainForm> startWindows(base::Prompter& prompter, base::Clock& clock,
                                        std::vector<std::filesystem::path> nameTableDirs,
                                        const std::vector<std::string>& args);

// The whole program: application object, windows, option, message loop.
int runTester(int argc, char** argv);

} // namespace lumo::app
