#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumo::app {

constexpr int kDesignDensity = 96;
constexpr const char* kApplicationTitle = "Lumo tester";
// The name of the desktop entry (and of the icon and the AppStream component): on
// Wayland the window is matched to its menu entry and icon by it.
constexpr const char* kDesktopId = "cz.lumo.tester";

// What lumo-tester answers on the terminal without opening a window: the help text for
// -h or --help, the version line for --version, whichever comes first among the
// arguments (without the program name; the values of -d and --port are not options);
// nothing when neither is asked for.
std::optional<std::string> terminalAnswer(const std::vector<std::string>& args);

// Starts with the defaults and remembers nothing of the run (no settings read or written).
constexpr const char* kNoSettingsOption = "--no-settings";
inline bool settingsWanted(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == kNoSettingsOption)
            return false;
    return true;
}

// The start-up option text: "-d VALUE" when present, else "--DPI=VALUE", else "".
// args are the program's arguments without the program name.
std::string readDensityOption(const std::vector<std::string>& args);

// The density for an option text: empty, not a whole number, below 48 or above 600
// give 96.
int densityFromOption(const std::string& text);

// Whether the windows are rescaled at all ("noset" turns it off, exact match).
inline bool scalingRequested(const std::string& optionText) { return optionText != "noset"; }

// value x numerator / denominator, rounded to the nearest whole number (halves away
// from zero), computed in 64 bits; -1 when the denominator is 0.
int MulDiv(int value, int numerator, int denominator);

struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;
};

// Geometry drawn for designDensity, rescaled to the screen's densities (horizontal for
// left and width, vertical for top and height).
Geometry scaleGeometry(const Geometry& g, int screenDpiX, int screenDpiY, int designDensity);

} // namespace lumo::app
