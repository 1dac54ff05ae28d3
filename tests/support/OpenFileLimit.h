#pragma once
// The process's soft open-file limit set for a scope, the old one put back at its end.
#include <sys/resource.h>

namespace plendor::test {

class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t Soft)
    {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_old) == 0 && Soft <= m_old.rlim_max;
        rlimit lower = m_old;
        lower.rlim_cur = Soft;
        m_ok = m_ok && ::setrlimit(RLIMIT_NOFILE, &lower) == 0;
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    OpenFileLimit(const OpenFileLimit &) = delete;
    OpenFileLimit &operator=(const OpenFileLimit &) = delete;
    // Whether the limit could be set.
    bool Ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

}  // namespace plendor::test
