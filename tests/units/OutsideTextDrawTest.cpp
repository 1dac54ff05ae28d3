// Outside text drawn on a painter: a name with a line break and a no-break space shown as
// marks, running text keeping its lines and spaces, the marks counted before an ellipsis, and
// a name that spells a mark out never drawn as the mark itself.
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
    const QString longShown = QStringLiteral("photo<U+202E>gpj with a long tail to cut.exe");
    const auto name = TOutsideTextForm::Name, running = TOutsideTextForm::RunningText;
    const struct {
        const char *Name;
        QString Text;
        TOutsideTextForm Form;
        int Flags;
        Qt::TextElideMode Elide;
        int Width;
        QString Shown;  // drawn as it stands; empty: the elided marked long name
    } cases[] = {
        {"a name", QStringLiteral("photo\u202Egpj.exe"), name, single, Qt::ElideNone, 300, QStringLiteral("photo<U+202E>gpj.exe")},
        {"a line break in a name", QStringLiteral("a\nb\u200B"), name, single, Qt::ElideNone, 300, QStringLiteral("a<U+000A>b<U+200B>")},
        {"a no-break space in a name", QStringLiteral("1\u00A0234"), name, single, Qt::ElideNone, 300, QStringLiteral("1<U+00A0>234")},
        {"a no-break space in running text", QStringLiteral("1\u00A0234\u202E"), running, single, Qt::ElideNone, 300,
         QStringLiteral("1\u00A0234<U+202E>")},
        {"running text keeps its lines", QStringLiteral("From: Ann\nSubject: pic\u200B\u2060.png\tnow"), running, wrapped,
         Qt::ElideNone, 300, QStringLiteral("From: Ann\nSubject: pic<U+200B><U+2060>.png\tnow")},
        {"a spelled-out mark", QStringLiteral("a<U+200B>.txt"), name, single, Qt::ElideNone, 300, QStringLiteral("a<U+003C>U+200B>.txt")},
        {"the real mark", QStringLiteral("a\u200B.txt"), name, single, Qt::ElideNone, 300, QStringLiteral("a<U+200B>.txt")},
        {"elided after marking", longName, name, single, Qt::ElideRight, 120, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QSize size(c.Width, 60);
        const QRect rect(QPoint(0, 0), size);
        const QImage got = Drawn(size, [&](QPainter &p) { DrawOutsideText(p, rect, c.Flags, c.Text, c.Form, c.Elide); });
        const QImage want = Drawn(size, [&](QPainter &p) {
            const QString shown = !c.Shown.isEmpty() ? c.Shown : p.fontMetrics().elidedText(longShown, Qt::ElideRight, c.Width);
            if (c.Shown.isEmpty())
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            p.drawText(rect, c.Flags, shown);
        });
        EXPECT_EQ(got, want);
        // A caller placing the text by its size measures what is drawn.
        if (!c.Shown.isEmpty()) {
            const QFontMetrics fm{QFont()};
            EXPECT_EQ(OutsideTextBounds(fm, rect, c.Flags, c.Text, c.Form), fm.boundingRect(rect, c.Flags, c.Shown));
        }
    }
    // The name that spells a mark out and the name holding it never draw alike.
    const QRect rect(0, 0, 300, 60);
    EXPECT_NE(Drawn(rect.size(), [&](QPainter &p) { DrawOutsideText(p, rect, single, QStringLiteral("a<U+200B>.txt"), name); }),
              Drawn(rect.size(), [&](QPainter &p) { DrawOutsideText(p, rect, single, QStringLiteral("a\u200B.txt"), name); }));
}

}  // namespace
