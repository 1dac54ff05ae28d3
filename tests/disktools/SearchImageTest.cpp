// The search animation: where the magnifier stands, that every search goes on from the last
// angle, and the still picture of a right-to-left interface.
#include "core/uLanguage.h"
#include "disktools/uSearchImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QElapsedTimer>
#include <cmath>

namespace {

void Wait(int Milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QIcon FileIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

TEST(SearchImage, MagnifierCirclesEightPixelsAroundItsCentre)
{
    const double pi = std::acos(-1.0);
    const struct {
        double angle;
        QPoint at;
    } cases[] = {
        {0, {16, 8}},
        {pi / 2, {8, 16}},
        {pi, {0, 8}},
        {3 * pi / 2, {8, 0}},
        {3.85, {2, 3}},   // where the program starts: 8 cos = -6.08, 8 sin = -5.20
        {pi / 4, {14, 14}},  // 5.657 rounds up
        {-pi / 3, {12, 1}},  // 8 cos = 4.0, 8 sin = -6.93
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchMagnifierPosition(c.angle), c.at) << c.angle;
}

TEST(SearchImage, SecondSearchGoesOnFromTheLastAngle)
{
    blnRightToLeft = false;
    TfrmSearchImage first;
    first.StartSearch(FileIcon(), std::nullopt);
    ASSERT_TRUE(first.IsRunning());
    EXPECT_FALSE(first.imgBack->pixmap().isNull());
    Wait(350);
    first.StopSearch();
    EXPECT_FALSE(first.IsRunning());
    const double stoppedAt = TfrmSearchImage::Angle();
    EXPECT_EQ(first.imgSearch->pos(), SearchMagnifierPosition(stoppedAt));

    // Another frame, later: one step on from where the first stopped, nothing reset.
    TfrmSearchImage second;
    second.StartSearch(FileIcon(), std::nullopt);
    EXPECT_DOUBLE_EQ(TfrmSearchImage::Angle(), stoppedAt + 0.15);
    EXPECT_EQ(second.imgSearch->pos(), SearchMagnifierPosition(stoppedAt + 0.15));
    second.StopSearch();

    // No icon: the pictures stay and the circling starts again.
    const QImage before = second.imgBack->pixmap().toImage();
    second.StartSearch(QIcon(), std::nullopt);
    EXPECT_TRUE(second.IsRunning());
    EXPECT_EQ(second.imgBack->pixmap().toImage(), before);
    second.StopSearch();
}

TEST(SearchImage, RightToLeftShowsOneStillPicture)
{
    blnRightToLeft = true;
    TfrmSearchImage frame;
    const double angle = TfrmSearchImage::Angle();
    frame.StartSearch(FileIcon(), 0x0000FF);
    blnRightToLeft = false;
    EXPECT_FALSE(frame.IsRunning());
    EXPECT_DOUBLE_EQ(TfrmSearchImage::Angle(), angle);
    EXPECT_FALSE(frame.imgBack->isVisibleTo(&frame));
    EXPECT_FALSE(frame.imgSearch->isVisibleTo(&frame));
    ASSERT_TRUE(frame.imgRightToLeft->isVisibleTo(&frame));
    const QImage still = frame.imgRightToLeft->pixmap().toImage();
    ASSERT_EQ(still.size(), QSize(60, 48));
    // Filled with the background colour ($0000FF is red) where no icon lies; the icon on the
    // right as in the left-to-right picture, not mirrored to the left.
    EXPECT_EQ(QColor(still.pixel(0, 0)), QColor(255, 0, 0));
    const QImage icon = FileIcon().pixmap(48, 48).toImage().convertToFormat(still.format());
    int sameRight = 0, sameMirrored = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 36; x < 48; ++x) {  // right of the magnifier's reach
            if (qAlpha(icon.pixel(x, y)) != 255)
                continue;
            sameRight += still.pixel(12 + x, y) == icon.pixel(x, y);
            sameMirrored += still.pixel(59 - 12 - x, y) == icon.pixel(x, y);
        }
    EXPECT_GT(sameRight, 0);
    EXPECT_GT(sameRight, sameMirrored);
}

}  // namespace
