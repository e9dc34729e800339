#pragma once
#include <functional>
#include <string>

class QObject;
class QWidget;

namespace lumo::app {

// What a benchmark cannot see from outside the program, told on standard output when the
// environment variable LUMO_PROBE is set (to anything); without it nothing is installed and
// nothing costs. Lines:
//   "shown <µs> <cpu µs>"
//                     once, when the window has been painted for the first time (mapped),
//                     in microseconds of the monotonic clock (CLOCK_MONOTONIC), which the
//                     starting process reads too; then the CPU time the process has used
//                     so far, all its threads, user and system (POSIX only)
//   "log <lines>"     the answer to a line "log PATH" on standard input: the log's plain
//                     text written into PATH (UTF-8, lines joined by '\n'), and its count
//                     of lines, the last (under construction) included (POSIX only)
bool probeWanted();

// Prints "shown <µs> <cpu µs>" after the first paint of window has reached the screen.
void reportFirstPaint(QWidget* window);

// Answers "log PATH" lines on standard input with logText(); the reader belongs to parent.
void answerLogRequests(QObject* parent, std::function<std::string()> logText);

} // namespace lumo::app
