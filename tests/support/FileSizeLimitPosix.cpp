/*
 * Caps the soft RLIMIT_FSIZE while SIGXFSZ is ignored, and the destructor puts back the earlier
 * soft limit and handler; when setrlimit fails nothing stays changed and active() is false.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

#include <sys/resource.h>

namespace lumo::test {

FileSizeLimit::FileSizeLimit(long long bytes)
{
    rlimit old{};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
        return;
    m_previous = static_cast<long long>(old.rlim_cur);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit is kept as it was.
    small.rlim_cur = static_cast<rlim_t>(bytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!m_active)
        std::signal(SIGXFSZ, m_previousHandler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    old.rlim_cur = static_cast<rlim_t>(m_previous);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace lumo::test
