#include "app/Startup.h"

#include "BuildInfo.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace lumo::app {

namespace {
bool parseInt(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}
} // namespace

std::string readDensityOption(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == "-d")
            return i + 1 < args.size() ? args[i + 1] : std::string();
    const std::string longPrefix = "--DPI=";
    for (const auto& a : args)
        if (a.rfind(longPrefix, 0) == 0)
            return a.substr(longPrefix.size());
    return {};
}

int densityFromOption(const std::string& text)
{
    long long v = 0;
    if (!parseInt(text, v) || v < 48 || v > 600)
        return kDesignDensity;
    return static_cast<int>(v);
}

int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const long double q = static_cast<long double>(product) / denominator;
    return static_cast<int>(std::llround(q));
}

Geometry scaleGeometry(const Geometry& g, int screenDpiX, int screenDpiY, int designDensity)
{
    return {MulDiv(g.left, screenDpiX, designDensity), MulDiv(g.top, screenDpiY, designDensity),
            MulDiv(g.width, screenDpiX, designDensity), MulDiv(g.height, screenDpiY, designDensity)};
}

std::string formatFileVersion(const std::vector<std::string>& components)
{
    if (components.size() != 4)
        return "No build information available";
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        long long v = 0;
        if (!parseInt(components[i], v) || v < 0)
            return "No build information available";
        if (i)
            out += '.';
        out += std::to_string(v);
    }
    return out;
}

std::string FileVersionText()
{
    static const std::string text =
        formatFileVersion({LUMO_VERSION_MAJOR, LUMO_VERSION_MINOR, LUMO_VERSION_PATCH, LUMO_VERSION_TWEAK});
    return text;
}

BuildDate parseBuildDate(const std::string& text)
{
    BuildDate d;
    int* fields[] = {&d.year, &d.month, &d.day};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const auto slash = text.find('/', start);
        long long v = 0;
        parseInt(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start), v);
        *fields[i] = static_cast<int>(v);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return d;
}

} // namespace lumo::app
