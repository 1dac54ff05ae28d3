#pragma once
// The clock behind the status bar's time-remaining estimate, and the pause every question
// and dialog of the main window takes while it shows.
//
// The estimate is elapsed / position - elapsed, so the time a user spends answering a
// question must not count as analysis time. Pauses nest: a question asked from inside a
// dialog opens a second pause, and only the last one to close lets the clock run on. The
// clock is monotonic (a change of the wall clock does not move it); tests install their own.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class TfrStatusBar;

// Milliseconds of a monotonic clock.
using TMonotonicClock = std::function<qint64()>;

class TAnalyseClock
{
public:
    // An empty clock means the system's monotonic clock.
    explicit TAnalyseClock(TMonotonicClock Now = {});
    void SetClock(TMonotonicClock Now);

    // The analysis starts now; when a pause is open, its time counts from now on.
    void Start();
    // Opens a pause; true when it is the outermost one, which stops the clock.
    bool Pause();
    // Closes a pause; true when it was the last open one and the clock runs again. A close
    // without an open pause does nothing.
    bool Continue();
    int PauseDepth() const { return FPauses; }
    bool IsPaused() const { return FPauses > 0; }

    // Whole seconds the analysis has run since Start, pauses left out.
    qint64 ElapsedSeconds() const;

private:
    qint64 Now() const;

    TMonotonicClock FNow;
    QElapsedTimer FSystem;
    qint64 FStart = 0;     // start of the analysis, moved forward by every closed pause
    qint64 FPausedAt = 0;  // when the outermost open pause began
    int FPauses = 0;
};

// Below this share of the work done the estimate is too rough to show.
constexpr double MinEstimatePosition = 0.005;

// Seconds still to go after Elapsed seconds at Position (0..1) of the work, whole seconds
// cut off; -1 when Position is below MinEstimatePosition or not a number.
qint64 EstimateRemainingSeconds(qint64 ElapsedSeconds, double Position);

// "h:nn:ss" with the total hours, so 30 hours read 30:00:00 and not 6:00:00 of a next day.
QString FormatTimeRemaining(qint64 Seconds);

// Pauses the main window's status-bar clock for as long as it lives: every modal dialog and
// question of the main window takes one. Without a main window it does nothing; a status
// bar that goes meanwhile is not touched again.
class TClockPause
{
public:
    TClockPause();
    explicit TClockPause(TfrStatusBar *Bar);
    ~TClockPause();
    TClockPause(const TClockPause &) = delete;
    TClockPause &operator=(const TClockPause &) = delete;

private:
    QPointer<TfrStatusBar> FBar;
};
