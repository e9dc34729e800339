#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// Test sequence files (.lumotest): UTF-8 text, one step a line. A "#" at the start of a
// line or after a space or tab begins a comment that runs to the line's end; blank lines
// are allowed.
//
//   name   TEXT          starts a test case (its steps run until the next name)
//   send   TEXT          a message text as "Vyšli" sends it, label and spacing included
//   expect TIME REGEX    a received log line matching REGEX within TIME
//   none   TIME REGEX    no received log line matching REGEX within TIME
//   wait   TIME          a pause
//   repeat N             the repeat count (1..19) of the sends after it in the file
//
// TIME is a whole number of milliseconds ("500ms") or seconds ("2s", "1.5s"); REGEX is
// an ECMAScript regular expression searched for anywhere in a line (^ anchors it to the
// line's start).
namespace lumo::sequence {

enum class StepKind { Send, Expect, None, Wait };

struct Step {
    StepKind kind = StepKind::Wait;
    int line = 0;           // 1-based line number in the file
    std::string source;     // the line as written, comment and outer blanks removed
    std::string text;       // send: the message text; expect, none: the expression
    std::int64_t timeMs = 0; // expect, none, wait
    int repeatCount = 0;    // send: the count of the last "repeat" before it, 0: the runner's own
    std::shared_ptr<const std::regex> regex; // expect, none
};

struct TestCase {
    std::string name;
    int line = 0; // of its "name" line; 0 for the case a file without names forms
    std::vector<Step> steps;
};

struct SequenceFile {
    std::string name; // as shown in reports: the file's name without its folder
    std::vector<TestCase> cases;
};

// The longest time a step may take.
inline constexpr std::int64_t kMaxStepMs = 3'600'000;

struct ParseOutcome {
    std::optional<SequenceFile> file;
    // "rele.lumotest, řádek 4: ..." when the text was refused; empty otherwise.
    std::string error;
};

// Reads a whole file's text. fileName names it in errors and reports and, without its
// extension, the single case of a file that has no "name" line. Refuses the first line
// that is wrong, and a file with no step at all.
ParseOutcome parseSequence(std::string_view text, const std::string& fileName);

// Reads and parses a file; a file that cannot be read is refused as well ("Soubor ...
// nelze otevřít").
ParseOutcome loadSequence(const std::filesystem::path& path);

} // namespace lumo::sequence
