#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// Checks of the command line's values, with plain messages. Values are read before
// CLI11 converts them, so that nothing outside the stated range (not-a-number, infinity,
// a count that does not fit) ever reaches a conversion.
namespace lumo::cli {

// The exit status of a command line that cannot be carried out as written: an unknown
// option, a missing or malformed argument, a value outside its range.
constexpr int kUsageExit = 2;

// Says a usage error on stderr, "COMMAND: what" and a line naming "COMMAND --help"
// (command: "lumo-cli monitor"), and gives kUsageExit.
int sayUsageError(const std::string& command, const std::string& what);
// The same for an error of CLI11's parser, named after the deepest subcommand it had
// reached ("lumo-cli" when none).
int sayUsageError(const CLI::App& app, const CLI::Error& error);

// The longest a command listens for (a year), in seconds.
constexpr double kMaxListenSeconds = 31'536'000;

// Untrusted text (an argument, a line of input) fit for a one-line message: quoted,
// printable ASCII as it is, every other byte as \xNN, and at most kQuoteChars
// characters of it; a longer text is cut and its size in bytes added.
constexpr std::size_t kQuoteChars = 60;
std::string quoteForMessage(std::string_view text);

// A decimal number (fractions and exponents allowed) from lo to hi; what names it in
// the message ("seconds"), note follows the range ("0: no limit"). The range is said
// in the error only: the option's own description states it in the help.
CLI::Validator NumberInRange(double lo, double hi, const std::string& what, const std::string& note = {});
// A whole decimal number from lo to hi.
CLI::Validator WholeNumberInRange(std::int64_t lo, std::int64_t hi, const std::string& what,
                                  const std::string& note = {});
// --port: PATH or PATH=Description, the path not empty, the description at most the
// 63 bytes a device description holds.
CLI::Validator PortSpec();
// A folder that exists.
CLI::Validator ExistingFolder();
// Any text but an empty one; what it is for follows "an empty text " in the message.
CLI::Validator NonEmptyText(const std::string& why);

} // namespace lumo::cli
