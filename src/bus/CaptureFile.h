#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Capture files: received traffic as UTF-8 text, one event a line, so that a person can
// read, grep and diff them and a file cut at a line end stays valid. The layout is
// written down in docs/capture-format.md. Here: one line to text and back, and a
// streaming reader; the program's recorder and the simulator's replay both use them.
namespace lumo::bus {

inline constexpr std::string_view kCaptureMagic = "lumo-capture";
inline constexpr int kCaptureVersion = 1;
inline constexpr std::string_view kCaptureExtension = ".lumocap";
// A bus message is at most 255 bytes (its length byte).
inline constexpr std::size_t kCaptureMaxMessageBytes = 255;

struct CaptureEvent {
    enum class Kind {
        Start,    // a header line: a recording starts at utcUs
        Message,  // a bus message as received
        Status,   // a status line of the link ("Reset", "Kolize: ..."), as the log got it
        LinkLost, // the link failed and was closed; text is what the user was told
    };
    Kind kind = Kind::Message;
    std::int64_t utcUs = 0;          // PC time: microseconds since 1970-01-01 UTC, >= 0
    std::int32_t hwDelta = -1;       // Message: the configurator's time report before it, -1 none
    std::vector<std::uint8_t> bytes; // Message: the bytes received, 1..255
    std::string text;                // Status, LinkLost: never empty
};

// ---- Writing ------------------------------------------------------------------------
// Each appends one whole line, '\n' included. Times below 0 are written as 0.

// "lumo-capture 1 start=<time>"
void appendCaptureHeader(std::string& out, std::int64_t startUtcUs);
// "<time> msg [hw=<n>] <hex bytes>": hw only when hwDelta is 0..65535; nothing at all for
// an empty message; more than 255 bytes are cut to 255.
void appendCaptureMessage(std::string& out, std::int64_t utcUs, const std::uint8_t* bytes, std::size_t count,
                          std::int32_t hwDelta);
// "<time> link <text>" or "<time> lost <text>" (kind Status or LinkLost): backslash, control
// characters and bytes that are not UTF-8 are escaped; nothing for an empty text.
void appendCaptureText(std::string& out, CaptureEvent::Kind kind, std::int64_t utcUs, std::string_view text);
// Any event: Start as a header, the others as above.
void appendCaptureEvent(std::string& out, const CaptureEvent& event);

// ---- Reading one line ---------------------------------------------------------------

enum class CaptureLineKind {
    Event,          // event filled (kind Message, Status or LinkLost)
    Header,         // a header of this version: event filled as kind Start
    UnknownVersion, // a header of a version this program cannot read; detail = the version
    Ignored,        // blank, or a comment ('#' first)
    Malformed,      // detail = what is wrong (Czech, for the user)
};

// line without its '\n' (a trailing '\r' is allowed). event's buffers are reused.
CaptureLineKind parseCaptureLine(std::string_view line, CaptureEvent& event, std::string& detail);

// ---- Reading a file -----------------------------------------------------------------

struct CaptureProblem {
    std::uint64_t line = 0; // 1-based
    std::string text;       // Czech, the line number included ("řádek 12: ...")
};

// Streams the events of a capture file, whole lines only. Lines that cannot be read are
// skipped and reported with their number, never guessed: a malformed line, and the
// lines of a recording whose header names an unknown version (or lines before any
// header), which are reported once for the whole stretch. A file that ends inside a line
// (recording cut by a power loss) yields everything up to its last whole line.
class CaptureReader {
public:
    static constexpr std::size_t kMaxKeptProblems = 100;
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    // Throws base::FileError when the file cannot be opened.
    explicit CaptureReader(const std::string& path);
    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // The next header (kind Start) or event in file order; false at the end of the file.
    // Throws base::FileError when reading fails.
    bool next(CaptureEvent& event);

    // Problems so far: the first kMaxKeptProblems, problemCount() counts them all.
    const std::vector<CaptureProblem>& problems() const { return m_problems; }
    std::uint64_t problemCount() const { return m_problemCount; }
    // The file ended inside a line, which was left out (known once next() gave false).
    bool cutShort() const { return m_cutShort; }
    // A header of this version was seen.
    bool sawHeader() const { return m_sawHeader; }
    std::uint64_t linesRead() const { return m_line; }

private:
    bool nextLine(std::string_view& line);
    void problem(std::uint64_t line, std::string text);

    std::string m_path;
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer; // kReadChunk bytes, not zeroed: only [m_pos, m_end) is read
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    std::string m_partial; // a line that runs over the end of the buffer
    bool m_overlong = false;
    std::uint64_t m_line = 0;

    bool m_inSegment = false; // inside a recording of this version
    bool m_sawHeader = false;
    bool m_startedSkipping = false;
    std::string m_detail;
    std::vector<CaptureProblem> m_problems;
    std::uint64_t m_problemCount = 0;
    bool m_cutShort = false;
};

} // namespace lumo::bus
