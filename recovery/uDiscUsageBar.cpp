/*
 * Draws a bar that compares a byte count with a capacity. DiscScaleFor picks a binary unit and a
 * span a little beyond the capacity, and DiscScaleX turns bytes into pixels. TfrmFileProgress
 * paints the fill, the capacity mark and labelled ticks. SetMax must come before the fill can
 * show, because its scale gives the bar its width in bytes. SetPosition then animates the drawn
 * value, FCurrentPos, towards the requested one, FPos.
 */
#include "recovery/uDiscUsageBar.h"

#include "core/uLanguage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

TDiscScale DiscScaleFor(std::int64_t Capacity)
{
    TDiscScale s;
    // A zero or negative capacity keeps the default scale, whose FullMax of 0 makes the bar draw
    // no fill, mark or ticks.
    if (Capacity <= 0)
        return s;
    if (Capacity >= 1024) {
        // Climbs by 1024 while at least 1024 units remain, and stops at UnitIndex 4, the last of
        // UnitName's five names. For 4,700,000,000 bytes it goes to index 1, then 2, then 3, where
        // 4.38 units are left.
        do {
            s.Multiplier *= 1024;
            ++s.UnitIndex;
        } while (double(Capacity) / double(s.Multiplier) >= 1024 && s.UnitIndex <= 3);
    }
    // Only whole units count, so the 4.38 above becomes 4. Division is then 0.4, and FullMax is
    // trunc(4.6 × 1024³) = 4,939,212,390 bytes.
    const std::int64_t units = Capacity / s.Multiplier;
    s.Division = double(units) / 10;
    s.FullMax = std::int64_t(std::trunc((double(units) + s.Division * 1.5) * double(s.Multiplier)));
    return s;
}

int DiscScaleX(int Width, std::int64_t FullMax, std::int64_t Value)
{
    if (FullMax <= 0)
        return 0;
    // For Width 460, FullMax 4,939,212,390 and Value 4,700,000,000 this gives trunc(437.7) = 437.
    return int(std::trunc(double(Width) / double(FullMax) * double(Value)));
}

TfrmFileProgress::TfrmFileProgress(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(28);
    FAnimation = new QVariantAnimation(this);
    // About 30 steps of 30 ms, as the bar always took to cross its width.
    FAnimation->setDuration(450);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        FCurrentPos = std::int64_t(v.toDouble());
        update();
    });
    // Doubles interpolate (64-bit integers do not); the last step lands on the exact value.
    connect(FAnimation, &QVariantAnimation::finished, this, [this] {
        FCurrentPos = std::int64_t(FAnimation->endValue().toDouble());
        update();
    });
}

QString TfrmFileProgress::UnitName() const
{
    static const char *const names[] = {"bytes", "KB", "MB", "GB", "TB"};
    const QString t = e_General[FScale.UnitIndex];
    return t.isEmpty() ? QString::fromLatin1(names[FScale.UnitIndex]) : t;
}

bool TfrmFileProgress::IsAnimating() const
{
    return FAnimation->state() == QAbstractAnimation::Running;
}

void TfrmFileProgress::SetMax(std::int64_t Capacity)
{
    FMax = Capacity;
    // A capacity of zero or below sets FMax but leaves the previous scale in place.
    if (Capacity > 0)
        FScale = DiscScaleFor(Capacity);
    update();
}

void TfrmFileProgress::SetPosition(std::int64_t Fill)
{
    FPos = std::max<std::int64_t>(Fill, 0);
    // The drawn value is brought inside the current scale first, so after a smaller SetMax the
    // animation does not start beyond the bar's end.
    FCurrentPos = std::clamp<std::int64_t>(FCurrentPos, 0, std::max<std::int64_t>(FScale.FullMax, 0));
    FAnimation->stop();
    // The shown fill stops at the bar's end; what lies beyond is clipped there.
    const std::int64_t target = FScale.FullMax > 0 ? std::min(FPos, FScale.FullMax) : FPos;
    // Without a scale, or with nothing to move, the drawn value jumps straight to the target and
    // no animation runs.
    if (FScale.FullMax <= 0 || target == FCurrentPos) {
        FCurrentPos = target;
        update();
        return;
    }
    FAnimation->setStartValue(double(FCurrentPos));
    FAnimation->setEndValue(double(target));
    FAnimation->start();
}

void TfrmFileProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height();
    const QPalette pal = palette();
    auto strip = [&](const QColor &c) {
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, c.lighter(125));
        g.setColorAt(0.5, c);
        g.setColorAt(1, c.darker(115));
        return g;
    };
    p.fillRect(rect(), strip(pal.color(QPalette::Base)));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const std::int64_t full = FScale.FullMax;
    if (full > 0 && FCurrentPos > 0) {
        // Both ends are held one pixel inside the right edge of the frame.
        const int xPos = std::min(DiscScaleX(W, full, FCurrentPos), W - 1);
        const int xMax = std::min(DiscScaleX(W, full, FMax), W - 1);
        // Past the capacity, green fills up to the capacity mark and orange from there to the
        // drawn position.
        const bool over = FMax > 0 && FCurrentPos > FMax;
        const int usedEnd = over ? xMax : xPos;
        p.fillRect(QRect(1, 1, std::max(usedEnd - 1, 0), H - 2), strip(QColor(0x4c, 0xa8, 0x4c)));
        if (over)
            p.fillRect(QRect(usedEnd, 1, std::max(xPos - usedEnd, 0), H - 2), strip(QColor(0xe0, 0x8a, 0x1e)));
    }
    if (full > 0 && FMax > 0) {
        const int x = DiscScaleX(W, full, FMax);
        // The capacity mark is drawn only when it falls inside the width.
        if (x < W) {
            p.setPen(Qt::red);
            p.drawLine(x, 1, x, H - 2);
        }
    }
    if (full > 0 && FScale.Division > 0) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        QFont f = font();
        f.setPointSize(7);
        p.setFont(f);
        const QFontMetrics fm(f);
        // Draws up to 11 ticks at multiples of Division: odd ones short with a label below, even
        // ones longer and unlabelled. The first tick whose centred label would run past the right
        // edge ends the loop.
        for (int i = 1; i <= 11; ++i) {
            const double units = i * FScale.Division;
            const int x = int(std::trunc(double(W) / double(full) * units * double(FScale.Multiplier)));
            const QString label = QStringLiteral("%1 %2").arg(QString::number(units, 'g', 10), UnitName());
            if (x + fm.horizontalAdvance(label) / 2 >= W)
                break;
            if (i % 2) {
                p.drawLine(x, 1, x, 6);
                p.drawText(QRect(x - 100, 8, 200, H - 8), Qt::AlignHCenter | Qt::AlignTop, label);
            } else {
                p.drawLine(x, 1, x, 10);
            }
        }
    }
}
