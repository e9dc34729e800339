#pragma once
// What the benchmarks that start the built programs as processes share (Linux only): a
// virtual display of their own, starting a program with pipes, reading its lines with a
// time limit, and the process's CPU time and memory from /proc.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ExecChild.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline long long monotonicUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void sleepMs(long ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

// Runs this program again under xvfb-run (a display of its own, 1600 x 1000 at 24 bits)
// unless it already runs there; returns only inside it.
inline void reexecUnderXvfb(int argc, char** argv)
{
    if (std::getenv("LUMO_IN_XVFB"))
        return;
    ::setenv("LUMO_IN_XVFB", "1", 1);
    ::unsetenv("QT_QPA_PLATFORM"); // the programs draw on the X display
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1600x1000x24 -nolisten tcp")};
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::fprintf(stderr, "cannot start xvfb-run (Debian package xvfb): %s\n", std::strerror(errno));
    std::exit(2);
}

// The build folder: the benchmark lives in <build>/bench.
inline std::filesystem::path buildDir()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

// A program started with its standard input, output and error on pipes (error: optional).
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // env: extra NAME=VALUE entries; cwd: the folder it starts in (empty: this one's);
    // stderrFile: where its standard error goes when it is not piped (empty: this one's).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& cwd = {}, bool pipeStderr = false, const std::string& stderrFile = {})
    {
        int in[2], out[2], err[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            (pipeStderr && ::pipe2(err, O_CLOEXEC) != 0))
            return false;
        m_startUs = monotonicUs();
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (pipeStderr)
                ::dup2(err[1], 2);
            else if (!stderrFile.empty()) {
                const int fd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                    ::dup2(fd, 2);
            }
            for (const auto& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            lumo::test::execInChild(argv, cwd);
        }
        m_pid = pid;
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (pipeStderr) {
            ::close(err[1]);
            m_err = err[0];
        }
        return true;
    }

    pid_t pid() const { return m_pid; }
    long long startUs() const { return m_startUs; }

    // The next line of its standard output (or error), waiting at most timeoutMs; false
    // at the time limit or the end.
    bool readLine(std::string& line, long timeoutMs, bool fromStderr = false)
    {
        std::string& buffer = fromStderr ? m_errBuffer : m_outBuffer;
        const int fd = fromStderr ? m_err : m_out;
        const long long deadline = monotonicUs() + timeoutMs * 1000;
        for (;;) {
            const auto eol = buffer.find('\n');
            if (eol != std::string::npos) {
                line = buffer.substr(0, eol);
                buffer.erase(0, eol + 1);
                return true;
            }
            const long long left = (deadline - monotonicUs()) / 1000;
            if (fd < 0 || left <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Waits (at most timeoutMs) for a line that starts with prefix; gives its rest.
    bool waitFor(const std::string& prefix, std::string& rest, long timeoutMs, bool fromStderr = false)
    {
        const long long deadline = monotonicUs() + timeoutMs * 1000;
        std::string line;
        while (readLine(line, std::max<long long>(1, (deadline - monotonicUs()) / 1000), fromStderr))
            if (line.rfind(prefix, 0) == 0) {
                rest = line.substr(prefix.size());
                return true;
            }
        return false;
    }

    void writeLine(const std::string& line)
    {
        const std::string s = line + "\n";
        if (::write(m_in, s.data(), s.size()) < 0)
            std::perror("write");
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 300 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                sleepMs(10);
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
            m_pid = -1;
        }
        for (int* fd : {&m_in, &m_out, &m_err})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
    std::string m_outBuffer, m_errBuffer;
    long long m_startUs = 0;
};

// utime + stime of every thread of the process, in seconds (/proc/<pid>/stat, fields 14
// and 15, in clock ticks).
inline double cpuSeconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Field 3 (state) is the first after the name; utime is field 14.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Resident memory of the process in KiB (VmRSS of /proc/<pid>/status).
inline long residentKiB(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Runs a shell command, gives its standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

} // namespace bench
