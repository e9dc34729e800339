/*
 * Installs the LUMO_PROBE reporters. One is a one-shot event filter that prints the monotonic time
 * and the process CPU time after the window's first paint. The other, on POSIX only, reads
 * standard input, writes the log text to a requested file and prints its line count. Both flush
 * standard output right away, so a reading process sees each line as soon as it is printed.
 */
#include "app/gui/Probe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#ifndef _WIN32
#include <QSocketNotifier>

#include <time.h>
#include <unistd.h>
#endif

namespace lumo::app {

namespace {

long long monotonicUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's CPU time, all threads; -1 where it is not read.
long long processCpuUs()
{
#ifndef _WIN32
    timespec t{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
        return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
#endif
    return -1;
}

// Waits for the window's first paint event; the line is printed at the next turn of the
// event loop, after the painted pixels were handed to the window system.
class FirstPaint final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Removing the filter first means at most one line is printed. The zero-delay timer
            // prints on the next loop turn and deleteLater then frees the filter; returning false
            // lets the paint go on.
            QTimer::singleShot(0, this, [this] {
                std::printf("shown %lld %lld\n", monotonicUs(), processCpuUs());
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

bool probeWanted() { return !qEnvironmentVariableIsEmpty("LUMO_PROBE"); }

void reportFirstPaint(QWidget* window)
{
    // The filter is a child of the window, so it goes away with the window if no paint ever
    // arrives.
    auto* filter = new FirstPaint(window);
    window->installEventFilter(filter);
}

void answerLogRequests(QObject* parent, std::function<std::string()> logText)
{
#ifndef _WIN32
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, parent);
    // Shared by every activation, it holds a partial line until its newline arrives.
    auto pending = std::make_shared<std::string>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pending, logText] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier->setEnabled(false); // the other end is closed
            return;
        }
        pending->append(buffer, static_cast<std::size_t>(got));
        for (std::size_t eol; (eol = pending->find('\n')) != std::string::npos;) {
            const std::string line = pending->substr(0, eol);
            pending->erase(0, eol + 1);
            if (line.rfind("log ", 0) != 0)
                continue;
            const std::string text = logText();
            // The path is whatever follows "log ". The line count is the number of newlines plus
            // one, so "a\nb" gives 2 and empty text gives 1.
            std::ofstream(line.substr(4), std::ios::binary) << text;
            long long lines = 1;
            for (char c : text)
                lines += c == '\n';
            std::printf("log %lld\n", lines);
            std::fflush(stdout);
        }
    });
#else
    (void)parent;
    (void)logText;
#endif
}

} // namespace lumo::app
