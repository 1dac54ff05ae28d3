/*
 * Supplies one flag icon per known-language row. It first tries "<code>.png" in the flags folder,
 * which is the system folder unless SetLanguageFlagsFolder stored another. When that file is
 * missing, cannot be loaded or is too large, it paints a 16 x 11 flag from the built-in table
 * instead. FlagsFolderSlot holds the single override shared by every caller, and an empty override
 * falls back to SystemFlagsFolder. DrawFlag renders a TFlagPicture as equal stripes, then paints
 * its optional mark over them.
 */
#include "_shared_units/units/widgets/uLanguageFlags.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <vector>

namespace {

const QString SystemFlagsFolder = QStringLiteral("/usr/share/flags/countries/16x11");
QString &FlagsFolderSlot()
{
    // Empty until SetLanguageFlagsFolder stores a folder; LanguageFlagsFolder reads it on each
    // call, so a change applies to the next icon built.
    static QString folder;
    return folder;
}

constexpr int FlagWidth = 16, FlagHeight = 11;

// Our own flag: equal stripes (a colour given twice makes a stripe twice as wide) and a mark.
enum class TMark { None, Disc, CornerDot, Bar, Cross };
struct TFlagPicture {
    const char *Code;
    Qt::Orientation Stripes;
    std::vector<QRgb> Colors;
    TMark Mark = TMark::None;
};

// Rows in the order of the known languages: Arabic, Chinese, Deutsch, Dutch, English,
// French, Italian, Japanese, Russian, Spanish, Ukrainian.
const std::array<TFlagPicture, 11> &Flags()
{
    // The row index is the ImageIndex LanguageFlag receives, so a row added or moved here shifts
    // the flag of every later language; Code is also the file name looked up in the flags folder.
    static const std::array<TFlagPicture, 11> flags = {{
        {"sa", Qt::Horizontal, {0xFF006C35}, TMark::Bar},
        {"cn", Qt::Horizontal, {0xFFDE2910}, TMark::CornerDot},
        {"de", Qt::Horizontal, {0xFF000000, 0xFFDD0000, 0xFFFFCE00}},
        {"nl", Qt::Horizontal, {0xFFAE1C28, 0xFFFFFFFF, 0xFF21468B}},
        {"gb", Qt::Horizontal, {0xFF012169}, TMark::Cross},
        {"fr", Qt::Vertical, {0xFF0055A4, 0xFFFFFFFF, 0xFFEF4135}},
        {"it", Qt::Vertical, {0xFF009246, 0xFFFFFFFF, 0xFFCE2B37}},
        {"jp", Qt::Horizontal, {0xFFFFFFFF}, TMark::Disc},
        {"ru", Qt::Horizontal, {0xFFFFFFFF, 0xFF0039A6, 0xFFD52B1E}},
        {"es", Qt::Horizontal, {0xFFAA151B, 0xFFF1BF00, 0xFFF1BF00, 0xFFAA151B}},
        {"ua", Qt::Horizontal, {0xFF0057B7, 0xFFFFD700}},
    }};
    return flags;
}

QPixmap DrawFlag(const TFlagPicture &Flag)
{
    QImage image(FlagWidth, FlagHeight, QImage::Format_RGB32);
    QPainter p(&image);
    const int n = int(Flag.Colors.size());
    const int length = Flag.Stripes == Qt::Horizontal ? FlagHeight : FlagWidth;
    for (int i = 0; i < n; ++i) {
        // Integer division spreads the remainder: 3 horizontal stripes over 11 rows give 0..3,
        // 3..7 and 7..11, heights 3, 4, 4; the four colours of "es" give 2, 3, 3, 3, the two equal
        // middle ones forming one band of 6.
        const int from = i * length / n, to = (i + 1) * length / n;
        const QRect stripe = Flag.Stripes == Qt::Horizontal ? QRect(0, from, FlagWidth, to - from)
                                                            : QRect(from, 0, to - from, FlagHeight);
        p.fillRect(stripe, QColor::fromRgb(Flag.Colors[size_t(i)]));
    }
    // Marks are painted after the stripes and cover them; their rectangles are fixed pixel
    // positions for the 16 x 11 size.
    switch (Flag.Mark) {
    case TMark::None: break;
    case TMark::Disc:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xBC, 0x00, 0x2D));
        p.drawEllipse(QPointF(FlagWidth / 2.0, FlagHeight / 2.0), 3.2, 3.2);
        break;
    case TMark::CornerDot:
        p.fillRect(QRect(2, 2, 3, 3), QColor(0xFF, 0xDE, 0x00));
        break;
    case TMark::Bar:
        p.fillRect(QRect(3, 4, 10, 2), Qt::white);
        p.fillRect(QRect(4, 8, 8, 1), Qt::white);
        break;
    case TMark::Cross:
        p.fillRect(QRect(0, 4, FlagWidth, 3), Qt::white);
        p.fillRect(QRect(6, 0, 4, FlagHeight), Qt::white);
        p.fillRect(QRect(0, 5, FlagWidth, 1), QColor(0xC8, 0x10, 0x2E));
        p.fillRect(QRect(7, 0, 2, FlagHeight), QColor(0xC8, 0x10, 0x2E));
        break;
    }
    // The painter is ended before the image is converted, since it is still active on the image
    // until then.
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QString LanguageFlagsFolder()
{
    return FlagsFolderSlot().isEmpty() ? SystemFlagsFolder : FlagsFolderSlot();
}

void SetLanguageFlagsFolder(const QString &Folder)
{
    FlagsFolderSlot() = Folder;
}

QIcon LanguageFlag(int ImageIndex)
{
    // Rows out of range, negative ones included, give a null icon.
    if (ImageIndex < 0 || size_t(ImageIndex) >= Flags().size())
        return {};
    const TFlagPicture &flag = Flags()[size_t(ImageIndex)];
    QPixmap picture;
    // A picture that is not a flag of the collection's size (a damaged or foreign file)
    // would widen every menu item: ours is used instead.
    const QString file = LanguageFlagsFolder() + u'/' + QLatin1String(flag.Code) + QStringLiteral(".png");
    // The file is tried only when it exists as a regular file; a picture up to four times the
    // nominal size in each direction (64 x 44) is still accepted.
    if (!QFileInfo(file).isFile() || !picture.load(file) || picture.width() > 4 * FlagWidth
        || picture.height() > 4 * FlagHeight)
        picture = DrawFlag(flag);
    return QIcon(picture);
}
