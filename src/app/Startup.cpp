#include "app/Startup.h"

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

} // namespace lumo::app
