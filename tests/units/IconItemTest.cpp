// Names under icons: two lines, broken between words where possible and anywhere where not,
// so photos whose names share a long beginning still tell apart; only what does not fit the
// second line is cut.
#include "_shared_units/units/widgets/uIconItem.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(IconItem, NamesRunOverTwoLines)
{
    const QFont font;
    const QFontMetrics fm(font);
    const int width = IconItemSize(32, font).width() - 4;
    const struct {
        const char *Name;
        int Lines;
        bool Whole;  // the lines hold the whole name
    } cases[] = {
        {"a.txt", 1, true},
        {"IMG_20230614_101500.jpg", 2, true},
        {"holiday at the beach.jpg", 2, true},
        {"a very long name of a document that never fits two lines.docx", 2, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        const QStringList lines = IconItemNameLines(name, font, width);
        ASSERT_EQ(lines.size(), c.Lines) << c.Name << ": " << lines.join(u'|').toStdString();
        for (const QString &line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), width) << c.Name << ": " << line.toStdString();
        const QString joined = lines.join(QString());
        if (c.Whole)
            EXPECT_EQ(QString(joined).remove(u' '), QString(name).remove(u' ')) << c.Name;
        else
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    }
    // Two photos taken a few seconds apart show apart.
    EXPECT_NE(IconItemNameLines(QStringLiteral("IMG_20230614_101500.jpg"), font, width),
              IconItemNameLines(QStringLiteral("IMG_20230614_101512.jpg"), font, width));
    EXPECT_TRUE(IconItemNameLines(QString(), font, width).isEmpty());
}

}  // namespace
