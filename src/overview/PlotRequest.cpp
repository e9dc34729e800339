/*
 * Parses command-line options for plotting a capture without the window. Recognised options are
 * --plot, --png, --csv and --size, each taking one value, plus --series, which takes a list; any
 * other argument is skipped. A repeated single-value option keeps its last value. A request is
 * returned only when a capture path, at least one series and a PNG path are all present; otherwise
 * error holds the first problem found.
 */
#include "overview/PlotRequest.h"

#include <algorithm>
#include <charconv>

namespace lumo::overview {

namespace {

constexpr int kMinSide = 200;
constexpr int kMaxSide = 10000;

// A lone "-" is not an option, so it can serve as a value; "-5" counts as an option and would end
// a value list.
bool isOption(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

// The whole text must be a decimal number from 200 to 10000. "800px" fails because characters are
// left over, and "150" fails because it is too small.
std::optional<int> side(std::string_view text)
{
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < kMinSide || v > kMaxSide)
        return std::nullopt;
    return v;
}

} // namespace

bool wantsPlot(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), "--plot") != args.end();
}

std::optional<PlotRequest> parsePlotRequest(const std::vector<std::string>& args, std::string& error)
{
    PlotRequest r;
    bool sawSeries = false;
    // The value of an option that takes one.
    auto value = [&args, &error](std::size_t& i, const char* option) -> std::optional<std::string> {
        if (i + 1 >= args.size() || isOption(args[i + 1])) {
            error = std::string("Za ") + option + " chybí hodnota";
            return std::nullopt;
        }
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--plot") {
            const auto v = value(i, "--plot");
            if (!v)
                return std::nullopt;
            r.capturePath = *v;
        } else if (a == "--png") {
            const auto v = value(i, "--png");
            if (!v)
                return std::nullopt;
            r.pngPath = *v;
        } else if (a == "--csv") {
            const auto v = value(i, "--csv");
            if (!v)
                return std::nullopt;
            r.csvPath = *v;
        } else if (a == "--size") {
            const auto v = value(i, "--size");
            if (!v)
                return std::nullopt;
            // The value splits at the first 'x': "800x600" gives 800 and 600, while "800x600x2"
            // fails because "600x2" is not a number.
            const auto x = v->find('x');
            const auto w = x == std::string::npos ? std::nullopt : side(std::string_view(*v).substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt : side(std::string_view(*v).substr(x + 1));
            if (!w || !h) {
                error = "Velikost obrázku \"" + *v + "\" má být ŠÍŘKAxVÝŠKA, 200 až 10000 bodů";
                return std::nullopt;
            }
            r.width = *w;
            r.height = *h;
        } else if (a == "--series") {
            sawSeries = true;
            // Every argument up to the next option is a series spec. Several --series options add
            // to one list, duplicates are dropped, and the first spec that fails to parse ends the
            // whole parse.
            while (i + 1 < args.size() && !isOption(args[i + 1])) {
                const auto key = parseSeriesSpec(args[++i], &error);
                if (!key)
                    return std::nullopt;
                if (std::find(r.series.begin(), r.series.end(), *key) == r.series.end())
                    r.series.push_back(*key);
            }
        }
    }
    // The checks run in this order, so only the first missing piece is reported; --csv and --size
    // are optional.
    if (r.capturePath.empty())
        error = "Za --plot chybí soubor se záznamem";
    else if (!sawSeries || r.series.empty())
        error = "Chybí --series s aspoň jednou řadou (např. 21:Double:01)";
    else if (r.pngPath.empty())
        error = "Chybí --png se jménem obrázku";
    else
        return r;
    return std::nullopt;
}

} // namespace lumo::overview
