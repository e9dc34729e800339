#pragma once
#include <string>
#include <vector>

namespace lumo::test {

struct ProgramResult {
    int exitCode = -1; // the exit status, or 128 + signal when the program was killed
    std::string out;   // everything written to stdout
    std::string err;   // everything written to stderr
};

// Runs a program to its end: argv[0] is its path; input goes to its stdin (which is
// then closed); cwd, when not empty, is the folder it runs in. A program that has not
// ended after timeoutSeconds is killed.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::string& cwd = {}, int timeoutSeconds = 60);

} // namespace lumo::test
