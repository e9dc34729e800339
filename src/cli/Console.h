#pragma once

namespace lumo::cli {

// Makes the standard streams carry bytes as they are written: UTF-8 text and LF line
// ends, with no translation by the C runtime, so that the output is the same on every
// platform. On Windows a console is also switched to UTF-8 (and back at exit) and to
// ANSI colour sequences. Call once at start.
void prepareConsole();

// True when stdout is a terminal that shows ANSI colour sequences.
bool stdoutIsColourTerminal();
// True when stderr is a terminal (a console on Windows), where a line can be redrawn.
bool stderrIsTerminal();

} // namespace lumo::cli
