#include "support/RunProgram.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace lumo::test {

namespace {

std::wstring widen(const std::string& s)
{
    if (s.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One argument as the C runtime splits a command line again: quoted when it holds a
// space, tab or quote, backslashes doubled only before a quote.
std::wstring quote(const std::wstring& a)
{
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos)
        return a;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q.push_back(c);
    }
    q.append(backslashes * 2, L'\\');
    q.push_back(L'"');
    return q;
}

void drain(HANDLE from, std::string& into)
{
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0)
        into.append(buffer, n);
}

} // namespace

// Windows has no signals to send: a plan is not carried out (msAfterSignal stays -1).
ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& input, const std::string& cwd,
                         int timeoutSeconds, SignalPlan)
{
    ProgramResult result;
    const auto start = std::chrono::steady_clock::now();
    if (argv.empty())
        return result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0))
        return result;
    ::CreatePipe(&outRead, &outWrite, &inherit, 0);
    ::CreatePipe(&errRead, &errWrite, &inherit, 0);
    // Our ends stay with us.
    for (HANDLE h : {inWrite, outRead, errRead})
        ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine;
    for (const auto& a : argv)
        commandLine += (commandLine.empty() ? L"" : L" ") + quote(widen(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi{};
    const std::wstring app = widen(argv[0]);
    const std::wstring dir = widen(cwd);
    const BOOL started = ::CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    for (HANDLE h : {inRead, outWrite, errWrite})
        ::CloseHandle(h);
    if (!started) {
        for (HANDLE h : {inWrite, outRead, errRead})
            ::CloseHandle(h);
        return result;
    }
    // Pipes fill up: each direction has its own thread, so that none waits for another.
    std::thread feeder([&] {
        DWORD n = 0;
        std::size_t written = 0;
        while (written < input.size() &&
               ::WriteFile(inWrite, input.data() + written, static_cast<DWORD>(input.size() - written), &n, nullptr))
            written += n;
        ::CloseHandle(inWrite);
    });
    std::thread outReader([&] { drain(outRead, result.out); });
    std::thread errReader([&] { drain(errRead, result.err); });
    if (::WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        ::TerminateProcess(pi.hProcess, 128 + 9); // as a kill on POSIX reports it
        ::WaitForSingleObject(pi.hProcess, INFINITE);
    }
    // The pipes end with the program.
    outReader.join();
    errReader.join();
    feeder.join();
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    result.runMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (HANDLE h : {outRead, errRead, pi.hProcess, pi.hThread})
        ::CloseHandle(h);
    return result;
}

} // namespace lumo::test
