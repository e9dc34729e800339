#pragma once
#include <cstddef>

namespace lumo::cli {

// Makes the standard streams carry bytes as they are written: UTF-8 text and LF line
// ends, with no translation by the C runtime, so that the output is the same on every
// platform. On Windows a console is also switched to UTF-8 (and back at exit) and to
// ANSI colour sequences. Call once at start.
void prepareConsole();

// Reads what stdin has, up to size bytes, waiting only until some bytes are there (a
// terminal gives a typed line at once, a pipe or file what fits): the count read, 0 at
// the end of the input or on a read error.
std::size_t readStdin(char* buffer, std::size_t size);

// True when stdout is a terminal that shows ANSI colour sequences.
bool stdoutIsColourTerminal();
// True when stderr is a terminal (a console on Windows), where a line can be redrawn.
bool stderrIsTerminal();

} // namespace lumo::cli
