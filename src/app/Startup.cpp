/*
 * Handles the start-up arguments. It answers -h, --help and --version with text, finds the density
 * option and bounds it, and rescales window geometry from the design density to the screen's.
 * terminalAnswer and readDensityOption both take the arguments without the program name.
 * densityFromOption turns the text that readDensityOption returns into a density, and
 * scaleGeometry applies it through MulDiv.
 */
#include "app/Startup.h"

#include "base/NumberText.h"
#include "base/Version.h"

#include <cmath>
#include <cstdint>

namespace lumo::app {

namespace {
// Laid out for help2man: options indented, descriptions from one column on, at least two
// spaces after the longest option.
constexpr const char* kTesterHelp =
    "Použití: lumo-tester [VOLBY]\n"
    "\n"
    "Tester domácí sběrnice Lumo: barevný záznam provozu na sběrnici, skládání a vysílání\n"
    "zpráv, nastavení a výměna firmwaru USB konfigurátoru.\n"
    "\n"
    "Volby:\n"
    "  -d HUSTOTA                 okna jsou nakreslena pro HUSTOTU bodů na palec (48 až\n"
    "                             600, jinak 96) a přepočtou se na hustotu obrazovky;\n"
    "                             noset přepočet vypne\n"
    "      --DPI=HUSTOTA          totéž, když chybí -d\n"
    "      --simulate             místo USB zařízení vestavěný simulovaný konfigurátor\n"
    "                             s několika virtuálními zařízeními na sběrnici\n"
    "      --port CESTA[=POPIS]   přidá sériový port do seznamu zařízení (lze opakovat)\n"
    "      --no-settings          začne s výchozím nastavením a nic si nezapamatuje\n"
    "                             (okna, složky, zaškrtnutí, nedávné soubory)\n"
    "      --plot ZÁZNAM --series ŘADA... --png SOUBOR [--csv SOUBOR] [--size ŠxV]\n"
    "                             nakreslí řady hodnot ze záznamu provozu do obrázku\n"
    "                             (a do CSV) bez okna a skončí; ŘADA je ODKUD:DRUH:ID,\n"
    "                             např. 21:Double:01 nebo 40:Extended:0003\n"
    "  -h, --help                 vypíše tuto nápovědu a skončí\n"
    "      --version              vypíše verzi a skončí\n"
    "\n"
    "Tabulky jmen:\n"
    "  DevTypes.txt a Extended.txt se čtou jako dvojice z první složky, která obsahuje\n"
#ifdef _WIN32
    "  DevTypes.txt: aktuální složka, složka programu, %APPDATA%\\lumo-tester.\n";
#else
    "  DevTypes.txt: aktuální složka, složka programu, $XDG_DATA_HOME/lumo-tester (bez\n"
    "  XDG_DATA_HOME ~/.local/share/lumo-tester), datová složka instalace\n"
    "  (/usr/share/lumo-tester).\n";
#endif
} // namespace

std::optional<std::string> terminalAnswer(const std::vector<std::string>& args)
{
    // A value after -d or --port is skipped, so "-d --help" is a density text and shows no help.
    // The first -h, --help or --version reached wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-d" || a == "--port")
            ++i;
        else if (a == "-h" || a == "--help")
            return std::string(kTesterHelp);
        else if (a == "--version")
            return "lumo-tester " + base::FileVersionText() + "\n";
    }
    return std::nullopt;
}

std::string readDensityOption(const std::vector<std::string>& args)
{
    // -d wins over --DPI wherever the two stand. A -d given as the last argument gives empty text,
    // which densityFromOption turns into 96.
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
    // "700" and "30" fall back to 96, while "48" and "600" are kept.
    if (!base::parseWholeNumber(text, v) || v < 48 || v > 600)
        return kDesignDensity;
    return static_cast<int>(v);
}

int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // The product is taken in 64 bits, so 100000 * 100000 does not overflow. The long double
    // division and llround round halves away from zero: 5 * 3 / 2 gives 8, and -5 * 3 / 2 gives
    // -8.
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const long double q = static_cast<long double>(product) / denominator;
    return static_cast<int>(std::llround(q));
}

Geometry scaleGeometry(const Geometry& g, int screenDpiX, int screenDpiY, int designDensity)
{
    // A window at left 100 with width 400, drawn for 96 and shown on a 144 dpi screen, becomes 150
    // and 600. A design density of 0 turns every field into -1.
    return {MulDiv(g.left, screenDpiX, designDensity), MulDiv(g.top, screenDpiY, designDensity),
            MulDiv(g.width, screenDpiX, designDensity), MulDiv(g.height, screenDpiY, designDensity)};
}

} // namespace lumo::app
