#pragma once
#include <string>
#include <vector>

namespace lumo::test {

struct ProgramResult {
    int exitCode = -1; // the exit status, or 128 + signal when the program was killed
    std::string out;   // everything written to stdout
    std::string err;   // everything written to stderr
    long long runMs = 0;            // from the start to its end
    long long msAfterSignal = -1;   // from the planned signal to its end (-1: none sent)
};

// A signal sent to the program while it runs (signal 0: none): afterMs after its start,
// or, with afterText, afterMs after its stdout or stderr first holds afterText (a step
// the program reports, which a time from the start only guesses at on a loaded machine).
struct SignalPlan {
    int signal = 0;
    int afterMs = 0;
    std::string afterText;
};

// Runs a program to its end: argv[0] is its path; input goes to its stdin (which is
// then closed); cwd, when not empty, is the folder it runs in. A program that has not
// ended after timeoutSeconds is killed.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::string& cwd = {}, int timeoutSeconds = 60, SignalPlan plan = {});

} // namespace lumo::test
