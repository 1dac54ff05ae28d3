// When the window removes drives that went: at once only from the program's own loop with
// nothing running; an analysis of one of them is stopped and waited for, an analysis of
// another drive is waited for but left to run, and work that pumps events is never
// interrupted by a removal.
#include "_shared_units/units/uPump.h"
#include "engine/e_uGeneral.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uMainEvents.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DriveRemoval, WaitsForRunningWorkAndStopsOnlyAnAnalysisOfADriveThatGoes)
{
    const struct {
        const char *What;
        int Analysed;     // the drive being analysed, or -1
        bool InsidePump;  // asked from inside a pump of other work
        bool AtOnce, Stopped;
    } cases[] = {
        {"nothing runs", -1, false, true, false},
        {"the drive that goes is analysed", 1, false, false, true},
        {"another drive is analysed", 0, false, false, false},
        {"other work is pumping events", -1, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TListFixture fx;
        TMainEvents events;
        bool stopped = false;
        events.Host.ChangeAnalysingStatus = [&](int, bool status) {
            stopped = !status;
            blnAnalysing = status;
        };
        Drives.Current = c.Analysed < 0 ? 0 : c.Analysed;
        blnAnalysing = c.Analysed >= 0;
        int deleted = 0;
        auto remove = [&] { events.DeleteDrivesWhenIdle({1}, [&] { ++deleted; }); };
        int deletedInPump = -1;
        if (c.InsidePump) {
            QTimer::singleShot(0, [&] {
                remove();
                deletedInPump = deleted;
            });
            while (deletedInPump < 0)
                ProcessMessages(true);
            EXPECT_EQ(deletedInPump, 0);
        } else {
            remove();
        }
        EXPECT_EQ(deleted, c.AtOnce ? 1 : 0);
        EXPECT_EQ(stopped, c.Stopped);
        // Whatever ran ends; then the drive goes, once.
        blnAnalysing = false;
        EXPECT_TRUE(WaitUntil([&] { return deleted > 0; }));
        EXPECT_EQ(deleted, 1);
        EXPECT_FALSE(events.HasPendingDelete());
    }
    blnAnalysing = false;
}

}  // namespace
