#include "platform/WriteBehind.h"

#include "platform/FileBeneath.h"

#include <QThread>

#include <algorithm>

namespace plendor {

namespace {
thread_local TWriteBehind *tOffered = nullptr;

// One processor is the reading thread's. Beyond three writers the file system's own locks,
// not the processors, bound the files made (ext4: three make 76,000 small files in two thirds
// of the time one takes, four no faster, at more processor time).
int threadsFor(int Threads)
{
    if (Threads > 0)
        return Threads;
    // The processors this process may run on (its affinity), not all the machine has.
    const int processors = QThread::idealThreadCount();
    return std::clamp(processors - 1, 1, 3);
}
}  // namespace

TWriteBehind::TWriteBehind(int Threads)
{
    const int n = threadsFor(Threads);
    m_threads.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([this] { Work(); });
}

TWriteBehind::~TWriteBehind()
{
    QString ignored;
    Finish(ignored);
}

TWriteBehind::TTicket TWriteBehind::Add(TJob Job, std::size_t Bytes)
{
    std::unique_lock lock(m_lock);
    const TTicket ticket = ++m_next;
    m_finished.push_back(false);
    if (m_ending || m_threads.empty()) {
        // Nobody left to run it: it runs here, so that no file is silently left out.
        lock.unlock();
        Job();
        lock.lock();
        m_finished[ticket - 1] = true;
        return ticket;
    }
    if (!m_queue.empty() && (m_heldBytes + Bytes > kHeldBytes || m_queue.size() >= kHeldJobs)) {
        m_adding = true;
        m_added.notify_all();
        m_done.wait(lock, [&] { return Roomy(); });
        m_adding = false;
    }
    m_queue.push_back({ticket, std::move(Job), Bytes});
    m_heldBytes += Bytes;
    // Sleeping threads are woken for jobs in numbers: a wake per file costs the reading thread
    // more than the file's writing does. A thread that is awake takes what comes meanwhile.
    if (m_queue.size() % kWakeJobs == 0)
        m_added.notify_all();
    return ticket;
}

bool TWriteBehind::Roomy() const
{
    return m_queue.empty() || (m_heldBytes <= kHeldBytes / 2 && m_queue.size() <= kHeldJobs / 2);
}

void TWriteBehind::Wait(TTicket Ticket)
{
    std::unique_lock lock(m_lock);
    if (Ticket == 0 || Ticket > m_finished.size() || m_finished[Ticket - 1])
        return;
    m_awaited = Ticket;
    m_added.notify_all();
    m_done.wait(lock, [&] { return bool(m_finished[Ticket - 1]); });
    m_awaited = 0;
}

bool TWriteBehind::Finish(QString &Problem)
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
    }
    m_added.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
    std::lock_guard lock(m_lock);
    if (m_problem.isEmpty())
        return true;
    Problem = m_problem;
    return false;
}

void TWriteBehind::Work()
{
    // The thread's own batch: its files' folders stay open for it, and are flushed at its end.
    TSyncBatch batch;
    for (;;) {
        TQueued next;
        {
            std::unique_lock lock(m_lock);
            m_added.wait(lock, [&] { return m_ending || !m_queue.empty(); });
            if (m_queue.empty())
                break;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            next.Job();
        } catch (...) {
            // A job reports its own outcome; one that throws has said nothing more to report.
        }
        next.Job = nullptr;  // what it held goes before it counts as done
        bool wake;
        {
            std::lock_guard lock(m_lock);
            m_heldBytes -= next.Bytes;
            m_finished[next.Ticket - 1] = true;
            // The waiting thread is woken when what it waits for is there, not at every job.
            wake = next.Ticket == m_awaited || (m_adding && Roomy());
        }
        if (wake)
            m_done.notify_all();
    }
    QString problem;
    if (!batch.Flush(problem)) {
        std::lock_guard lock(m_lock);
        if (m_problem.isEmpty())
            m_problem = problem;
    }
}

TWriteBehind *TWriteBehind::Offered()
{
    return tOffered;
}

TWriteBehind::TOffer::TOffer(TWriteBehind *Pool) : m_outer(tOffered)
{
    tOffered = Pool;
}

TWriteBehind::TOffer::~TOffer()
{
    tOffered = m_outer;
}

}  // namespace plendor
