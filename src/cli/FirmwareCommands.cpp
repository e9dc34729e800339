// lumo-cli flash and hexfile: the firmware update of "Nahrát firmware" and the HEX reader
// on the command line.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"

#include "base/FileError.h"
#include "firmware/FirmwareCommand.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateProgress.h"
#include "link/HostProtocol.h"
#include "link/LinkStack.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace lumo::cli {

namespace {

constexpr const char* kFlashWho = "lumo-cli flash: ";
constexpr const char* kHexWho = "lumo-cli hexfile: ";
// Minimum interval between in-place redraws of the bar.
constexpr std::int64_t kRedrawMs = 100;
// 16 MiB, the largest --size accepted.
constexpr long kMaxImageSize = 16L * 1024 * 1024;

// Written only by onStop and read by stillWanted; volatile sig_atomic_t is the type a signal
// handler may set.
volatile std::sig_atomic_t g_stop = 0;
extern "C" void onStop(int) { g_stop = 1; }

// Ctrl+C (and SIGTERM) ask the update to stop while this lives.
class StopOnInterrupt {
public:
    // Clears any earlier stop request, then installs onStop and keeps the previous handlers for
    // the destructor to restore.
    StopOnInterrupt()
    {
        g_stop = 0;
        m_int = std::signal(SIGINT, onStop);
        m_term = std::signal(SIGTERM, onStop);
    }
    ~StopOnInterrupt()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }

private:
    void (*m_int)(int);
    void (*m_term)(int);
};

// Result texts may hold CR LF; dropping the CR leaves plain LF line ends on stdout.
std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out.push_back(c);
    return out;
}

// The update's progress on stderr: a bar redrawn in place on a terminal (at least every
// 100 ms), otherwise a plain line at every tenth of the blocks.
class TextProgress final : public firmware::UpdateProgress {
public:
    TextProgress(base::Clock& clock, bool terminal) : m_clock(clock), m_terminal(terminal) {}

    void begin(int blocks) override
    {
        m_total = blocks;
        m_done = 0;
        // m_start is set here, so end() prints its newline only after a begin.
        m_start = m_clock.tickMs();
        m_lastTenth = 0;
        if (m_terminal)
            draw();
    }
    void blockWritten(int done) override
    {
        m_done = done;
        // The first block's time starts the rate, which leaves out waking and erasing.
        if (done == 1)
            m_firstBlockAt = m_clock.tickMs();
        if (m_terminal) {
            // The last block always redraws, so the bar ends full even within 100 ms of the
            // previous draw.
            if (done == m_total || m_clock.tickMs() - m_lastDraw >= kRedrawMs)
                draw();
            return;
        }
        // E.g. 45 of 200 blocks gives tenth 2, printed once when it first reaches 2; a total of 0
        // counts as 10.
        const int tenth = m_total > 0 ? done * 10 / m_total : 10;
        if (tenth > m_lastTenth) {
            m_lastTenth = tenth;
            std::cerr << kFlashWho << line() << '\n';
        }
    }
    // Redraws during waits so the elapsed-based figures keep moving on a terminal.
    void idle() override
    {
        if (m_terminal && m_clock.tickMs() - m_lastDraw >= kRedrawMs)
            draw();
    }
    // Turns false after Ctrl+C or SIGTERM while a StopOnInterrupt is alive.
    bool stillWanted() override { return !g_stop; }
    void end() override
    {
        if (m_terminal && m_start >= 0)
            std::cerr << '\n';
    }

private:
    std::string line() const
    {
        // The rate counts from the first block on: waking and erasing come before it.
        const std::int64_t elapsed = m_clock.tickMs() - m_firstBlockAt;
        char text[128];
        if (m_done > 1 && elapsed > 0) {
            // Blocks after the first, at 64 bytes each: done 11 after 2000 ms gives
            // 10*64*1000/2000 = 320 B/s, shown as 0.3 kB/s; with 100 blocks, 89*64/320 = 17.8,
            // shown as 18 s left.
            const double rate = (m_done - 1) * 64.0 * 1000.0 / static_cast<double>(elapsed);
            const double left = (m_total - m_done) * 64.0 / rate;
            std::snprintf(text, sizeof text, "%d/%d blocks  %.1f kB/s  %.0f s left", m_done, m_total, rate / 1000.0,
                          left);
        } else {
            std::snprintf(text, sizeof text, "%d/%d blocks", m_done, m_total);
        }
        return text;
    }
    void draw()
    {
        constexpr int kWidth = 30;
        // Integer division, so 45 of 200 blocks fills 6 of the 30 places.
        const int filled = m_total > 0 ? m_done * kWidth / m_total : 0;
        // "\r" goes back to the start of the line, and "\x1b[K" clears whatever a longer earlier
        // line left.
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << line() << "\x1b[K"
                  << std::flush;
        m_lastDraw = m_clock.tickMs();
    }

    base::Clock& m_clock;
    bool m_terminal;
    int m_total = 0;
    int m_done = 0;
    std::int64_t m_start = -1;
    std::int64_t m_firstBlockAt = 0;
    std::int64_t m_lastDraw = 0;
    int m_lastTenth = 0;
};

void runFlash(CliContext& ctx, const std::string& file)
{
    // Ctrl+C from the start on is "Stop": before the erase the device is left as it was,
    // after it the update ends after the block in progress.
    StopOnInterrupt stop;
    base::SystemClock clock;
    StderrPrompter prompter(kFlashWho);
    link::MemoryDiscoveryView view;
    link::FlagTimer timer;
    // The stack runs on the driver openBackend picks for ctx; the prompter, clock, view and timer
    // give it its dialogs, time and discovery display.
    link::LinkStack stack(openBackend(ctx, clock, kFlashWho).driver, link::LinkSeams{prompter, clock, &view, &timer});
    link::ConfiguratorLink& configurator = stack.link();
    link::Discovery& discovery = stack.discovery();

    // Connect as "Prohledat USB" does; its boxes have gone to stderr.
    discovery.ProhledatButtonClick();
    if (link::LinkIsOpen(configurator))
        std::cerr << kFlashWho << view.listText() << ", " << view.firmwareLabel << '\n';

    // A bar on a terminal, a line per tenth otherwise.
    TextProgress progress(clock, stderrIsTerminal());
    firmware::FirmwareCommand command(progress);
    firmware::UpdateResult result;
    try {
        // A vanished device would otherwise print a line for every poll of the waits;
        // the result says what failed, the driver's own text follows once.
        configurator.ReportDriverErrors = false;
        link::ClearLinkError(configurator);
        result = command.updateFromFile(file, discovery, timer);
        configurator.ReportDriverErrors = true;
    } catch (const base::FileError& e) {
        std::cerr << kFlashWho << e.what() << '\n';
        ctx.exitCode = 2;
        return;
    }
    // The driver's error text is printed once after the update, under the flash prefix.
    if (!configurator.LastErrorText.empty())
        std::cerr << kFlashWho << configurator.LastErrorText << '\n';
    // The result text always goes to stdout, and endl flushes it before the exit code is set.
    std::cout << withoutCarriageReturns(result.text) << std::endl;
    if (result.outcome != firmware::UpdateOutcome::Done) {
        ctx.exitCode = 1;
        return;
    }
    // The device afresh once it has restarted, as the window identifies it after an update.
    discovery.identifyAfterRestart();
    std::cerr << kFlashWho << view.firmwareLabel << '\n';
    // Reached only after a Done update.
    stack.close();
    ctx.exitCode = 0;
}

// Decimal or 0x hex, all of it digits, and in range 1..kMaxImageSize, e.g. "0x10000" gives 65536;
// "12k" fails because only 2 of 3 characters are used.
std::optional<long> parseSize(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::size_t used = 0;
    long value = 0;
    try {
        value = std::stol(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() - (hex ? 2 : 0) || value < 1 || value > kMaxImageSize)
        return std::nullopt;
    return value;
}

// Upper-case hex of the unsigned bit pattern, e.g. 65535 gives "0xFFFF".
std::string hexAddress(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

void runHexFile(CliContext& ctx, const std::string& file, const std::string& sizeText, const std::string& out)
{
    const std::optional<long> size = parseSize(sizeText);
    if (!size) {
        std::cerr << kHexWho << "--size takes 1 to " << kMaxImageSize << " bytes (decimal or 0x hex), not \""
                  << sizeText << "\"\n";
        ctx.exitCode = 2;
        return;
    }
    firmware::FirmwareImage image;
    image.ImageSize = static_cast<std::int32_t>(*size);
    std::string result;
    try {
        // An empty result means success; a text is a format error (exit 1), and a FileError means
        // the file could not be read (exit 2).
        result = firmware::LoadHexFile(image, file);
    } catch (const base::FileError& e) {
        std::cerr << kHexWho << e.what() << '\n';
        ctx.exitCode = 2;
        return;
    }
    if (!result.empty()) {
        std::cout << result << '\n';
        ctx.exitCode = 1;
        return;
    }
    std::cout << "LowestAddress=" << hexAddress(image.LowestAddress) << '\n'
              << "EndAddress=" << hexAddress(image.EndAddress) << '\n';
    if (!out.empty()) {
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
        f.close();
        // Checked after close, so a failed flush while closing also counts as a write failure.
        if (!f) {
            std::cerr << kHexWho << out << ": cannot be written\n";
            ctx.exitCode = 2;
            return;
        }
    }
    ctx.exitCode = 0;
}

} // namespace

void registerFirmwareCommands(CLI::App& app, CliContext& ctx)
{
    // Static, because the callbacks run after this function returns and refer to these variables.
    static std::string flashFile;
    CLI::App* flash = app.add_subcommand(
        "flash", "replace the first configurator's firmware with an Intel HEX file, as \"Nahrát firmware\" does; "
                 "exit 0 on success, 1 with the result text otherwise, 2 when the file cannot be read; "
                 "Ctrl+C before the erase leaves the device as it was, later it stops after the block in progress");
    flash->add_option("FILE", flashFile, "Intel HEX file")->required();
    flash->callback([&ctx] { runFlash(ctx, flashFile); });

    static std::string hexFile, sizeText, outFile;
    CLI::App* hex = app.add_subcommand(
        "hexfile", "load an Intel HEX file as the update does and print LowestAddress and EndAddress; "
                   "exit 1 on a format error, 2 when the file cannot be read");
    hex->add_option("FILE", hexFile, "Intel HEX file")->required();
    hex->add_option("--size", sizeText, "program memory size in bytes (32768, 0x10000, ...)")->required();
    hex->add_option("--out", outFile, "write the whole memory image (--size bytes, 0xFF where no data) here");
    hex->callback([&ctx] { runHexFile(ctx, hexFile, sizeText, outFile); });
}

} // namespace lumo::cli
