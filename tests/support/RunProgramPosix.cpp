/*
 * Forks the program with pipes for stdin, stdout and stderr and drives all three from one poll
 * loop: stdin is fed without blocking, stdout and stderr are collected until both reach end of
 * file, and each pass may send the planned signal or, past the deadline, SIGKILL. The child is
 * reaped afterwards and its times and status filled in.
 */
#include "support/RunProgram.h"

#include "support/ExecChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lumo::test {

ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input, const std::string& cwd,
                         int timeoutSeconds, SignalPlan plan)
{
    using Steady = std::chrono::steady_clock;
    const auto started = Steady::now();
    auto signalAt = plan.afterText.empty() ? started + std::chrono::milliseconds(plan.afterMs)
                                         : Steady::time_point::max();
    auto signalledAt = Steady::time_point::max();
    ProgramResult result;
    int in[2], out[2], err[2];
    if (argv.empty() || ::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Without these closes, the child's own copy of in[1] would keep its stdin from ever
        // reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        execInChild(argv, cwd);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    // With no input stdin closes at once, so the program reads end of file; otherwise non-blocking
    // writes keep a full pipe from stalling the loop, and the ignored SIGPIPE makes writing to a
    // closed reader fail instead of ending this process.
    if (input.empty()) {
        ::close(in[1]);
        in[1] = -1;
    } else {
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const int nfds = in[1] >= 0 ? 3 : 2;
        const auto now = Steady::now();
        if (plan.signal != 0 && signalledAt == Steady::time_point::max() && now >= signalAt) {
            ::kill(pid, plan.signal);
            signalledAt = now;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        // Before the signal is due, poll sleeps no later than signalAt; the extra millisecond
        // covers duration_cast's truncation, so the next pass finds now >= signalAt.
        if (plan.signal != 0 && signalledAt == Steady::time_point::max() && signalAt != Steady::time_point::max())
            left = std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(signalAt - now) +
                                      std::chrono::milliseconds(1));
        if (::poll(fds, nfds, static_cast<int>(left.count())) < 0)
            continue;
        char buffer[65536];
        // POLLHUP is read too: a read of 0 there marks that stream as ended.
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
        // The whole output so far is searched, so text split across two reads still matches;
        // signalAt is set only once.
        if (signalAt == Steady::time_point::max() && !plan.afterText.empty() &&
            (result.err.find(plan.afterText) != std::string::npos ||
             result.out.find(plan.afterText) != std::string::npos))
            signalAt = Steady::now() + std::chrono::milliseconds(plan.afterMs);
        if (nfds == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write, as to a program that has closed its stdin, also closes the pipe and
            // ends input.
            if (n < 0 || written == input.size()) {
                ::close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0)
        ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto ended = Steady::now();
    result.runMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count();
    if (signalledAt != Steady::time_point::max())
        result.msAfterSignal = std::chrono::duration_cast<std::chrono::milliseconds>(ended - signalledAt).count();
    // A program killed by SIGTERM (15) reports 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace lumo::test
