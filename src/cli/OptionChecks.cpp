/*
 * Defines the usage-error messages and the CLI11 validators declared in OptionChecks.h. Each
 * validator reads the raw argument text and returns an empty string to accept it, or a message to
 * reject it. The rejected text is always shown through quoteForMessage, so it is escaped and of
 * bounded length. The number checks parse with std::from_chars and require the whole text to be
 * consumed. Trailing characters, blanks or a leading '+' therefore fail.
 */
#include "cli/OptionChecks.h"

#include "base/HexText.h"
#include "base/Utf8Path.h"
#include "link/FtDriver.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace lumo::cli {

namespace {

// With no format given, to_chars writes the shortest text that reads back to the same double:
// 31536000 gives "31536000", 0 gives "0".
std::string formatNumber(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string rangeText(const std::string& lo, const std::string& hi, const std::string& note)
{
    // rangeText("0", "31536000", "0: no limit") gives "from 0 to 31536000 (0: no limit)".
    return "from " + lo + " to " + hi + (note.empty() ? "" : " (" + note + ")");
}

} // namespace

int sayUsageError(const std::string& command, const std::string& what)
{
    // Flushing stdout first keeps earlier output above the error when both streams reach the same
    // terminal.
    std::cout.flush();
    std::cerr << command << ": " << what << '\n' << "Run \"" << command << " --help\" for its options.\n";
    return kUsageExit;
}

int sayUsageError(const CLI::App& app, const CLI::Error& error)
{
    std::string command = app.get_name();
    // Each step goes down to the last subcommand CLI11 parsed at that level, so "lumo-cli monitor
    // --bad" is named "lumo-cli monitor".
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
        sub = sub->get_subcommands().back();
        command += ' ' + sub->get_name();
    }
    return sayUsageError(command, error.what());
}

std::string quoteForMessage(std::string_view text)
{
    std::string out = "\"";
    std::size_t shown = 0;
    for (char c : text) {
        // The limit counts source bytes, not output characters: an escaped byte counts once though
        // it takes four.
        if (shown == kQuoteChars)
            break;
        const auto b = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped too, so a"b shows as "a\x22b" and the quoting
        // stays unambiguous.
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            base::appendHex2(out, b);
        }
        ++shown;
    }
    out.push_back('"');
    // Only true after the break: a 70-byte text shows 60 bytes, then "... (70 bytes)".
    if (shown < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

CLI::Validator NumberInRange(double lo, double hi, const std::string& what, const std::string& note)
{
    const std::string expected = "a number of " + what + " " + rangeText(formatNumber(lo), formatNumber(hi), note);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0;
            const char* end = text.data() + text.size();
            // from_chars accepts "inf" and "nan", which isfinite then refuses; hexadecimal input
            // such as "0x10" stops at the x and fails the end check.
            const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
            if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < lo || v > hi)
                return expected + " is expected, not " + quoteForMessage(text);
            return {};
        },
        "");
}

CLI::Validator WholeNumberInRange(std::int64_t lo, std::int64_t hi, const std::string& what, const std::string& note)
{
    const std::string expected =
        "a whole number of " + what + " " + rangeText(std::to_string(lo), std::to_string(hi), note);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::int64_t v = 0;
            const char* end = text.data() + text.size();
            // A value beyond the int64 range sets ec to result_out_of_range, so
            // "99999999999999999999" is refused rather than wrapped.
            const auto r = std::from_chars(text.data(), end, v);
            if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi)
                return expected + " is expected, not " + quoteForMessage(text);
            return {};
        },
        "");
}

CLI::Validator PortSpec()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::size_t eq = text.find('=');
            // "=Desc" has no path; an empty text has none either.
            if (eq == 0 || text.empty())
                return "a device path is expected, as PATH or PATH=Description, not " + quoteForMessage(text);
            // The description is everything after the first '=': "dev=" gives 0 bytes and passes,
            // and the limit is one less than kDescriptionBufferSize.
            if (eq != std::string::npos && text.size() - eq - 1 > link::kDescriptionBufferSize - 1)
                return "a description holds at most " + std::to_string(link::kDescriptionBufferSize - 1) +
                       " bytes, not " + std::to_string(text.size() - eq - 1) + ": " + quoteForMessage(text);
            return {};
        },
        "PATH[=Description]");
}

CLI::Validator ExistingFolder()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::error_code ec;
            // The error_code overload keeps is_directory from throwing on an unreadable path; such
            // a path counts as no folder.
            if (text.empty() || !std::filesystem::is_directory(base::pathFromUtf8(text), ec))
                return "no such folder: " + quoteForMessage(text);
            return {};
        },
        "FOLDER");
}

CLI::Validator NonEmptyText(const std::string& why)
{
    return CLI::Validator(
        [why](std::string& text) -> std::string { return text.empty() ? "an empty text " + why : std::string(); }, "");
}

} // namespace lumo::cli
