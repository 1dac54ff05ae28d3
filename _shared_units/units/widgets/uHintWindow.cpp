#include "_shared_units/units/widgets/uHintWindow.h"

#include "_shared_units/units/widgets/uSystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <cmath>

namespace {

constexpr TColor HintBorderColor = 0x767676;

QString CssColor(TColor Color)
{
    return ToQColor(Color).name(QColor::HexRgb);
}

// Qt's tool-tip window is a label of the class QTipLabel, made and reused by QToolTip.
bool IsToolTip(QObject *Object)
{
    return Object->isWidgetType() && Object->inherits("QTipLabel");
}

// The window without its four corner pixels: the corners of the double border are round.
QRegion RoundedHintRegion(const QSize &Size)
{
    const int w = Size.width(), h = Size.height();
    QRegion region(0, 0, w, h);
    if (w < 3 || h < 3)
        return region;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        region -= QRegion(corner.x(), corner.y(), 1, 1);
    return region;
}

class THintPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if ((type != QEvent::Paint && type != QEvent::Resize && type != QEvent::Polish && type != QEvent::StyleChange
             && type != QEvent::Show)
            || !IsToolTip(Watched))
            return false;
        auto *tip = static_cast<QWidget *>(Watched);
        if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::Show) {
            // The sheet goes on each tool tip as Qt makes it, not on the application (whose
            // sheet would restyle every widget of the program); Qt puts an empty sheet on a
            // styled tip before it sizes and places it, and ours is put back at once. A tip
            // shown again takes the palette of the moment.
            const QString sheet = HintStyleSheet(QApplication::palette());
            if (tip->styleSheet() != sheet)
                tip->setStyleSheet(sheet);
            return false;
        }
        if (type == QEvent::Resize) {
            tip->setMask(RoundedHintRegion(static_cast<QResizeEvent *>(Event)->size()));
            return false;
        }
        // Under the label's own painting, which the style sheet leaves transparent: the text
        // goes on top.
        const THintColors colors = HintColors(QApplication::palette());
        QPainter p(tip);
        const QRect r = tip->rect();
        DrawVerticalGradient(p, r, colors.Top, colors.Bottom);
        p.setPen(ToQColor(colors.Border));
        p.setBrush(Qt::NoBrush);
        const QRect edge = r.adjusted(0, 0, -1, -1);
        p.drawRoundedRect(edge, 3, 3);
        p.drawRoundedRect(edge, 1.5, 1.5);
        return false;
    }
};

THintPainter *HintPainter = nullptr;

}  // namespace

void DrawVerticalGradient(QPainter &Canvas, const QRect &Rect, TColor FromColor, TColor ToColor)
{
    const int height = Rect.height();
    if (height <= 0 || Rect.width() <= 0)
        return;
    auto channel = [height](int From, int To, int k) {
        return From + int(std::ceil(double(k) * (To - From) / height));
    };
    for (int k = 0; k < height; ++k) {
        const QColor line(channel(ColorRed(FromColor), ColorRed(ToColor), k),
                          channel(ColorGreen(FromColor), ColorGreen(ToColor), k),
                          channel(ColorBlue(FromColor), ColorBlue(ToColor), k));
        Canvas.fillRect(QRect(Rect.left(), Rect.top() + k, Rect.width(), 1), line);
    }
}

THintColors HintColors(const QPalette &Palette)
{
    THintColors c;
    c.Top = SystemColor(TSystemColor::Window, Palette);
    c.Bottom = BlendColors(DarkenColor(c.Top, 10), SystemColor(TSystemColor::GradientInactiveCaption, Palette), 80);
    c.Text = DarkenColor(SystemColor(TSystemColor::WindowText, Palette), -34);
    c.Border = HintBorderColor;
    return c;
}

QString HintStyleSheet(const QPalette &Palette)
{
    // The text stands 8 pixels from the left and 5 from the top; the label adds one pixel of
    // its own margin around the padding.
    return QStringLiteral("QToolTip { color: %1; background: transparent; border: none; padding: 4px 7px; }")
        .arg(CssColor(HintColors(Palette).Text));
}

void SetHintWindowStyle(bool VistaStyle)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (VistaStyle) {
        if (!HintPainter) {
            HintPainter = new THintPainter(app);
            app->installEventFilter(HintPainter);
        }
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
    } else {
        delete HintPainter;
        HintPainter = nullptr;
    }
}

bool HintWindowVistaStyle()
{
    return HintPainter != nullptr;
}
