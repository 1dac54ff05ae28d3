#pragma once
// Files written on threads of their own while the thread that reads them goes on to the next.
// A run of many small files spends most of its time in the system's calls that make a file
// (create, write, name, times, close); a few threads making them side by side finish in a
// part of the time one takes, and the reading thread never waits on them but where it needs
// a file's outcome.
//
// Each writer thread keeps a TSyncBatch open for the pool's life, so its files are flushed
// with one syncfs per file system at its end, as the files of the reading thread's batch are;
// Finish reports whether that flush succeeded. A job only makes files below folders; it takes
// no state of the thread that added it.
//
// A caller offers the pool to the code below it for a stretch of its own work (TOffer): code
// that can hand a file over asks Offered() and otherwise writes it itself.
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plendor {

class TWriteBehind {
public:
    using TTicket = std::uint64_t;
    using TJob = std::function<void()>;

    // Threads: 0 picks a number from the processors the machine has.
    explicit TWriteBehind(int Threads = 0);
    TWriteBehind(const TWriteBehind &) = delete;
    TWriteBehind &operator=(const TWriteBehind &) = delete;
    ~TWriteBehind();  // ends as Finish does

    // Runs Job on a writer thread; Bytes is what it holds in memory until it has run. When
    // the jobs not yet run hold more than kHeldBytes, or number more than kHeldJobs, waits
    // until they are down to half of that.
    TTicket Add(TJob Job, std::size_t Bytes);
    // Waits until the job of Ticket has run.
    void Wait(TTicket Ticket);
    // Waits for every job, then ends the threads, each flushing what it wrote. False with
    // Problem when a flush reports that data could not be stored. Adding after it is refused.
    bool Finish(QString &Problem);

    // The pool the calling thread offers for its current work; null when none.
    static TWriteBehind *Offered();
    // Offers Pool (null: none) on the calling thread for the object's life.
    class TOffer {
    public:
        explicit TOffer(TWriteBehind *Pool);
        TOffer(const TOffer &) = delete;
        TOffer &operator=(const TOffer &) = delete;
        ~TOffer();

    private:
        TWriteBehind *m_outer;
    };

    static constexpr std::size_t kHeldBytes = 32u << 20;
    static constexpr std::size_t kHeldJobs = 4096;
    static constexpr std::size_t kWakeJobs = 32;

private:
    struct TQueued {
        TTicket Ticket;
        TJob Job;
        std::size_t Bytes;
    };
    void Work();
    // Whether the jobs not yet run are down to half of what they may hold.
    bool Roomy() const;

    std::mutex m_lock;
    std::condition_variable m_added, m_done;
    std::deque<TQueued> m_queue;
    std::vector<bool> m_finished;  // by ticket: the job has run
    TTicket m_awaited = 0;         // the ticket Wait waits for; 0 when none
    bool m_adding = false;         // Add waits for room
    std::size_t m_heldBytes = 0;
    TTicket m_next = 0;
    bool m_ending = false;
    QString m_problem;  // the first flush that failed
    std::vector<std::thread> m_threads;
};

}  // namespace plendor
