/*
 * Starts lumo-sim with posix_spawn, its stdout on a pipe, and reads the first line from that pipe
 * as the pseudo-terminal path before closing the pipe. The destructor sends SIGTERM and waits for
 * the child, so the object owns the process from start to its end.
 */
#include "LumoSimProcess.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumo::test {

bool LumoSimProcess::start(std::string& path, const std::vector<std::string>& args)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(kLumoSimPath.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, kLumoSimPath.c_str(), &actions, nullptr, argv.data(), environ);
    m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (r != 0) {
        m_pid = -1;
        ::close(out[0]);
        return false;
    }
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    // Each poll waits up to 10 s for the next byte, and reading one byte at a time takes nothing
    // past the newline; a child that exits before it leaves a partial or empty path.
    while (::poll(&p, 1, 10'000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        path.push_back(c);
    ::close(out[0]);
    return !path.empty();
}

LumoSimProcess::~LumoSimProcess()
{
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        int status = 0;
        ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
    }
}

} // namespace lumo::test
