#pragma once
// lumo-sim as a child process of a benchmark (Linux only), ended when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

// The built lumo-sim with args; path: the pseudo-terminal it serves (its first output
// line), empty when it did not start. Its standard error goes to /dev/null.
struct SimProcess {
    explicit SimProcess(const std::vector<std::string>& args)
    {
        const std::string simPath = std::string(LUMO_BINARY_DIR) + "/lumo-sim";
        std::vector<char*> argv{const_cast<char*>(simPath.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid, simPath.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char ch = 0;
        pollfd p{out[0], POLLIN, 0};
        while (pid > 0 && ::poll(&p, 1, 10'000) > 0 && ::read(out[0], &ch, 1) == 1 && ch != '\n')
            path.push_back(ch);
        ::close(out[0]);
    }
    ~SimProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    pid_t pid = -1;
    std::string path;
};

} // namespace bench
