#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// Checks of the command line's values, with plain messages. Values are read before
// CLI11 converts them, so that nothing outside the stated range (not-a-number, infinity,
// a count that does not fit) ever reaches a conversion.
namespace lumo::cli {

// The longest a command listens for (a year), in seconds.
constexpr double kMaxListenSeconds = 31'536'000;

// Untrusted text (an argument, a line of input) fit for a one-line message: quoted,
// printable ASCII as it is, every other byte as \xNN, and at most kQuoteChars
// characters of it; a longer text is cut and its size in bytes added.
constexpr std::size_t kQuoteChars = 60;
std::string quoteForMessage(std::string_view text);

// A decimal number (fractions and exponents allowed) from lo to hi; what names it in
// the message ("seconds"), note follows the range ("0: no limit").
CLI::Validator NumberInRange(double lo, double hi, const std::string& what, const std::string& note = {});
// A whole decimal number from lo to hi.
CLI::Validator WholeNumberInRange(std::int64_t lo, std::int64_t hi, const std::string& what,
                                  const std::string& note = {});
// --port: PATH or PATH=Description, the path not empty, the description at most the
// 63 bytes a device description holds.
CLI::Validator PortSpec();
// A folder that exists.
CLI::Validator ExistingFolder();

} // namespace lumo::cli
