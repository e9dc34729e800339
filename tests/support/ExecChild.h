#pragma once
// POSIX only: the child's side of starting a program with fork, shared by the tests'
// runProgram and the benchmarks that start the built programs.
#include <unistd.h>

#include <string>
#include <vector>

namespace lumo::test {

// In a child just forked, its standard streams in place: enters cwd (when not empty) and
// becomes the program argv[0] (a path) with argv. Never returns: exit status 126 when the
// folder cannot be entered, 127 when the program cannot be run.
[[noreturn]] inline void execInChild(const std::vector<std::string>& argv, const std::string& cwd)
{
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
        ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

} // namespace lumo::test
