// Outside text drawn on a painter: one line marked as a name is (a line break shows as its
// mark), wrapped text marked as running text (its lines kept), the marks counted before an
// ellipsis, and a name that spells a mark out never drawn as the mark itself.
#include "_shared_units/units/gui/uOutsideText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <functional>
#include <gtest/gtest.h>

namespace {

QImage Drawn(const QSize &Size, const std::function<void(QPainter &)> &Draw)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    Draw(p);
    return image;
}

TEST(OutsideTextDraw, DrawsTheTextWithItsMarksOnce)
{
    const int single = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    const int wrapped = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QString longName = QStringLiteral("photo\u202Egpj with a long tail to cut.exe");
    const struct {
        const char *Name;
        QString Text;
        int Flags;
        Qt::TextElideMode Elide;
        int Width;
        QString Shown;  // drawn as it stands; empty: the elided marked long name
    } cases[] = {
        {"one line", QStringLiteral("photo\u202Egpj.exe"), single, Qt::ElideNone, 300, QStringLiteral("photo<U+202E>gpj.exe")},
        {"a line break on one line", QStringLiteral("a\nb\u200B"), single, Qt::ElideNone, 300, QStringLiteral("a<U+000A>b<U+200B>")},
        {"wrapped lines keep theirs", QStringLiteral("From: Ann\nSubject: pic\u200B\u2060.png\tnow"), wrapped, Qt::ElideNone, 300,
         QStringLiteral("From: Ann\nSubject: pic<U+200B><U+2060>.png\tnow")},
        {"a spelled-out mark", QStringLiteral("a<U+200B>.txt"), single, Qt::ElideNone, 300, QStringLiteral("a<U+003C>U+200B>.txt")},
        {"the real mark", QStringLiteral("a\u200B.txt"), single, Qt::ElideNone, 300, QStringLiteral("a<U+200B>.txt")},
        {"elided after marking", longName, single, Qt::ElideRight, 120, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QSize size(c.Width, 60);
        const QRect rect(QPoint(0, 0), size);
        const QImage got = Drawn(size, [&](QPainter &p) { DrawOutsideText(p, rect, c.Flags, c.Text, c.Elide); });
        const QImage want = Drawn(size, [&](QPainter &p) {
            const QString shown = !c.Shown.isEmpty() ? c.Shown
                                                     : p.fontMetrics().elidedText(QStringLiteral("photo<U+202E>gpj with a long tail to cut.exe"),
                                                                                  Qt::ElideRight, c.Width);
            if (c.Shown.isEmpty())
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            p.drawText(rect, c.Flags, shown);
        });
        EXPECT_EQ(got, want);
        // A caller placing the text by its size measures what is drawn.
        if (!c.Shown.isEmpty()) {
            const QFontMetrics fm{QFont()};
            EXPECT_EQ(OutsideTextBounds(fm, rect, c.Flags, c.Text), fm.boundingRect(rect, c.Flags, c.Shown));
        }
    }
    // The name that spells a mark out and the name holding it never draw alike.
    const QRect rect(0, 0, 300, 60);
    EXPECT_NE(Drawn(rect.size(), [&](QPainter &p) { DrawOutsideText(p, rect, single, QStringLiteral("a<U+200B>.txt")); }),
              Drawn(rect.size(), [&](QPainter &p) { DrawOutsideText(p, rect, single, QStringLiteral("a\u200B.txt")); }));
}

}  // namespace
