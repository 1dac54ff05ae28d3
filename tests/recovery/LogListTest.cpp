// The run log of the wizard's last pages: what is logged reaches the view in its order at the
// next turn of the event loop and the view ends at the newest row; a line wider than its column
// wraps in a row as high as its lines, measured again when the column changes width; names
// show their hidden characters as marks.
#include "recovery/uLogList.h"
#include "tests/support/Wait.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using plendor::test::WaitFor;

const QString kLong = QStringLiteral("Uploading a name far longer than the text column of the log is wide, so that it must "
                                     "wrap onto lines of its own, report of the year.pdf...");

// The view holds every row logged.
::testing::AssertionResult shown(TLogList &Log)
{
    return WaitFor("the log's rows to reach the view", [&] { return Log.model()->rowCount() == Log.Count(); });
}

// At least the height Row's text needs at the text column's width: a line spacing for each of
// its lines, which are no fewer than its width over the column's.
::testing::AssertionResult tallEnough(TLogList &Log, int Row)
{
    const double lines = std::ceil(double(Log.fontMetrics().horizontalAdvance(Log.Text(Row))) / Log.columnWidth(0));
    const int least = int(lines) * Log.fontMetrics().lineSpacing();
    if (Log.rowHeight(Row) >= least)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << Row << " is " << Log.rowHeight(Row) << " pixels high, its "
                                         << lines << " lines need " << least;
}

TEST(LogList, RowsShowInOrderTheNewestInSightLongLinesWhole)
{
    TLogList log;
    log.SetTitles(QStringLiteral("Information"), QStringLiteral("Time"));
    log.setColumnWidth(0, 300);
    log.setColumnWidth(1, 90);
    log.resize(420, 200);
    log.show();
    int longRow = -1, marked = -1;
    for (int i = 0; i < 100; ++i) {
        if (i == 50) {
            longRow = log.Count();
            log.Add(kLong, TLogImage::Information);
        }
        if (i == 70) {
            marked = log.Count();
            log.Add(QStringLiteral("Uploading e\u202Egpj.exe\u0001..."), TLogImage::Warning);
        }
        log.Add(QStringLiteral("Uploading file %1.dat...").arg(i), TLogImage::Information);
        log.Add(QStringLiteral("Uploaded."), i == 99 ? TLogImage::Error : TLogImage::Information);
    }
    ASSERT_EQ(log.Count(), 202);
    ASSERT_TRUE(shown(log));

    const QStringList lines = log.Lines();
    for (int i = 0; i < log.Count(); ++i)
        ASSERT_EQ(log.model()->index(i, 0).data().toString(), lines[i]) << "row " << i;
    EXPECT_EQ(log.Image(log.Count() - 1), TLogImage::Error);
    EXPECT_EQ(log.Text(marked), QStringLiteral("Uploading e<U+202E>gpj.exe<U+0001>..."));

    // The newest row is whole in the view.
    ASSERT_TRUE(WaitFor("the view to end at the newest row",
                        [&] { return log.verticalScrollBar()->value() == log.verticalScrollBar()->maximum(); }));
    const QRect newest = log.visualRect(log.model()->index(log.Count() - 1, 0));
    EXPECT_TRUE(log.viewport()->rect().contains(newest)) << "the newest row lies at " << newest.y() << " to "
                                                         << newest.bottom() << " in a view "
                                                         << log.viewport()->height() << " high";

    const int plain = log.rowHeight(1);
    EXPECT_GT(log.rowHeight(longRow), plain);
    EXPECT_TRUE(tallEnough(log, longRow));

    // A narrower column: the long line takes more lines, and a line that fitted wraps now.
    const int fitted = 0;  // "Uploading file 0.dat..."
    log.setColumnWidth(0, 120);
    ASSERT_TRUE(WaitFor("the rows to be measured again", [&] { return log.rowHeight(fitted) > plain; }));
    EXPECT_TRUE(tallEnough(log, longRow));
    EXPECT_TRUE(tallEnough(log, fitted));
    EXPECT_EQ(log.rowHeight(1), plain) << "\"Uploaded.\" still fits";

    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.model()->rowCount(), 0);
}

}  // namespace
