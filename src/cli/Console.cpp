/*
 * Prepares the standard streams and answers terminal questions. On Windows, prepareConsole puts
 * the three streams in binary mode, switches a console to the UTF-8 code page (restored at exit),
 * and turns on VT processing for colour. Elsewhere preparation does nothing, and the checks use
 * isatty. readStdin returns 0 both at the end of input and on errors.
 */
#include "cli/Console.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace lumo::cli {

#ifdef _WIN32
namespace {

// Stays 0 unless the code page was changed, and restoreCodePage then does nothing.
UINT g_previousOutputCp = 0;
// Set only by prepareConsole, so colour is reported as off until it has run.
bool g_colours = false;

void restoreCodePage()
{
    if (g_previousOutputCp != 0)
        ::SetConsoleOutputCP(g_previousOutputCp);
}

// GetConsoleMode fails for pipes and files, so only a real console handle passes.
bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode);
}

} // namespace

void prepareConsole()
{
    // Text mode would turn "\n" into CR LF and, on input, CR LF into "\n".
    for (std::FILE* f : {stdin, stdout, stderr})
        _setmode(_fileno(f), _O_BINARY);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(out) || isConsole(err)) {
        // The console shows the UTF-8 bytes as text only in code page 65001.
        const UINT previous = ::GetConsoleOutputCP();
        if (previous != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
            g_previousOutputCp = previous;
            // Registered only when the code page was actually changed.
            std::atexit(restoreCodePage);
        }
    }
    DWORD mode = 0;
    if (isConsole(out) && ::GetConsoleMode(out, &mode))
        g_colours = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                    ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool stdoutIsColourTerminal() { return g_colours; }

bool stderrIsTerminal() { return isConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

std::size_t readStdin(char* buffer, std::size_t size)
{
    // Reads at most 1 GiB per call, so the count fits _read's unsigned parameter; a negative
    // result (error) becomes 0.
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    const int n = ::_read(_fileno(stdin), buffer, chunk);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

#else

void prepareConsole() {}

bool stdoutIsColourTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::size_t readStdin(char* buffer, std::size_t size)
{
    for (;;) {
        // A read interrupted by a signal is retried; any other error returns 0.
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

#endif

} // namespace lumo::cli
