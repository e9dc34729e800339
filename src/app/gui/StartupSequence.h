#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QWidget;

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
// The same for one window (one made later).
void ScaleForm(QWidget* form, int density);

// Start-up steps 3 and 4: reads the density option from the program's arguments
// (without the program name) and rescales the windows unless it says "noset". Returns
// the density the windows were rescaled from, 0 when the option says "noset".
int applyDensityOption(const std::vector<std::string>& args);

// Where the name tables are read from: the current folder, the program's folder, the
// user's and the system's data folder; with --simulate among the arguments and no tables
// there, the sample tables (said once on stderr).
std::vector<std::filesystem::path> nameTableSearchDirs(const std::vector<std::string>& args);

// Creates window 1, the main window. Windows 2 to 6 (the selection dialog, the progress
// window, the settings dialog, the translator and the cipher tool) are made by the main
// window on their first use, owned by it.
std::unique_ptr<TMainForm> createWindows(base::Prompter& prompter, base::Clock& clock,
                                         std::vector<std::filesystem::path> nameTableDirs);

// Start-up steps 2 to 5: the main window and the density option from the program's
// arguments (without the program name), which windows 2 to 5 follow when they are made.
std::unique_ptr<TMainForm> startWindows(base::Prompter& prompter, base::Clock& clock,
                                        std::vector<std::filesystem::path> nameTableDirs,
                                        const std::vector<std::string>& args);

// The whole program: application object, windows, option, message loop.
int runTester(int argc, char** argv);

} // namespace lumo::app
