// The newer look's font: Segoe UI one size up where it is installed, else Tahoma at the old
// size, else the desktop's own interface font, never a face fontconfig would substitute.
#include "_shared_units/units/widgets/uInterfaceFont.h"

#include <QFont>
#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

TEST(InterfaceFont, SetVistaFontTakesTheFirstFaceInstalled)
{
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const struct {
        const char *What;
        QString Family;
        double PointSize;
        int PixelSize;
        QStringList Installed;
        QString WantFamily;
        double WantPointSize;
        int WantPixelSize;
    } cases[] = {
        {"Tahoma 8 becomes Segoe UI 9", "Tahoma", 8, 0, {"Tahoma", "Segoe UI"}, "Segoe UI", 9, -1},
        {"a pixel size grows by a pixel", "Tahoma", 0, 11, {"segoe ui"}, "Segoe UI", -1, 12},
        {"Segoe UI in any case is left alone", "segoe ui", 8, 0, {"Segoe UI"}, "segoe ui", 8, -1},
        {"no Segoe UI: Tahoma at the old size", "DejaVu Sans", 10, 0, {"Tahoma", "DejaVu Sans"}, "Tahoma", 10, -1},
        {"neither: the desktop's font at the old size", "Tahoma", 8, 0, {"DejaVu Sans"}, desktop, 8, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFont f(c.Family);
        if (c.PixelSize > 0)
            f.setPixelSize(c.PixelSize);
        else
            f.setPointSizeF(c.PointSize);
        SetVistaFont(f, c.Installed);
        EXPECT_EQ(f.family(), c.WantFamily);
        EXPECT_EQ(f.pointSizeF(), c.WantPointSize);
        EXPECT_EQ(f.pixelSize(), c.WantPixelSize);
    }
}

}  // namespace
