/*
 * Keeps analysis time with pauses left out. Now reads the installed clock or the system timer;
 * Start, Pause and Continue move FStart and FPausedAt so that ElapsedSeconds skips paused spans.
 * The estimate and format helpers turn that time into text, and TClockPause holds a status bar's
 * pause for its lifetime.
 */
#include "ui/uStatusBarClock.h"

#include "ui/uMain.h"
#include "ui/uStatusBar.h"

#include <cmath>

TAnalyseClock::TAnalyseClock(TMonotonicClock Now) : FNow(std::move(Now))
{
    FSystem.start();
}

void TAnalyseClock::SetClock(TMonotonicClock Now)
{
    FNow = std::move(Now);
}

qint64 TAnalyseClock::Now() const
{
    return FNow ? FNow() : FSystem.elapsed();
}

void TAnalyseClock::Start()
{
    FStart = Now();
    if (FPauses > 0)
        FPausedAt = FStart;
}

bool TAnalyseClock::Pause()
{
    if (FPauses++ > 0)
        return false;
    FPausedAt = Now();
    return true;
}

bool TAnalyseClock::Continue()
{
    if (FPauses == 0 || --FPauses > 0)
        return false;
    // Closing the last pause shifts the start by the paused span: start 1000, paused at 5000,
    // resumed at 8000 gives start 4000, so 4 seconds have elapsed at 8000.
    FStart += Now() - FPausedAt;
    return true;
}

qint64 TAnalyseClock::ElapsedSeconds() const
{
    const qint64 end = FPauses > 0 ? FPausedAt : Now();
    return std::max<qint64>(0, end - FStart) / 1000;
}

qint64 EstimateRemainingSeconds(qint64 ElapsedSeconds, double Position)
{
    // The negated test also rejects NaN.
    if (!(Position >= MinEstimatePosition))
        return -1;
    Position = std::min(Position, 1.0);
    const double elapsed = double(ElapsedSeconds);
    // For example, 60 seconds at 0.25 gives 240 - 60 = 180 seconds.
    return std::max<qint64>(0, qint64(std::trunc(elapsed / Position - elapsed)));
}

QString FormatTimeRemaining(qint64 Seconds)
{
    Seconds = std::max<qint64>(0, Seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(Seconds / 3600)
        .arg(Seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

TClockPause::TClockPause() : TClockPause(fMain ? fMain->frStatusBar : nullptr) {}

TClockPause::TClockPause(TfrStatusBar *Bar) : FBar(Bar)
{
    if (FBar)
        FBar->TimePause();
}

TClockPause::~TClockPause()
{
    if (FBar)
        FBar->TimeContinue();
}
