// The colour scheme the window chooses at its first show from the desktop's palette: the
// light-blue colours on a light palette only, the classic ones, derived from the palette's own
// text colour, on a dark or high-contrast one. Whatever the palette, the panel headers, the
// status bar and the hints stay readable, and the frames built before the choice take it.
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uHintWindow.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "recovery/uRecoveryMaster.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uDiskManager.h"
#include "ui/uFileListIconView.h"
#include "ui/uProperties.h"
#include "ui/uRecoveryList.h"
#include "ui/uStatusBar.h"

#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {

double Luminance(const QColor &c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}
// WCAG contrast ratio; 4.5 is the least for body text.
double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette MakePalette(QColor Base, QColor Text, QColor Button, QColor Highlight)
{
    QPalette p = QApplication::palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Base);
        p.setColor(g, QPalette::Window, Button);
        p.setColor(g, QPalette::Text, Text);
        p.setColor(g, QPalette::WindowText, Text);
        p.setColor(g, QPalette::ButtonText, Text);
        p.setColor(g, QPalette::Button, Button);
        p.setColor(g, QPalette::Highlight, Highlight);
    }
    return p;
}

class MainWindowColors : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override { saved = QApplication::palette(); }
    void TearDown() override
    {
        CloseWindow();
        QApplication::setPalette(saved);
    }
    QPalette saved;
};

TEST_F(MainWindowColors, SchemeFollowsThePaletteAndKeepsTextReadable)
{
    const struct {
        const char *What;
        QPalette Palette;
        bool DefaultColors;
    } cases[] = {
        {"light", MakePalette(Qt::white, Qt::black, QColor(0xEF, 0xEF, 0xEF), QColor(0x30, 0x8C, 0xC6)), true},
        {"dark", MakePalette(QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1), QColor(0x31, 0x36, 0x3B),
                             QColor(0x3D, 0xAE, 0xE9)),
         false},
        {"high contrast", MakePalette(Qt::black, Qt::white, Qt::black, QColor(0x00, 0xFF, 0xFF)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QApplication::setPalette(c.Palette);
        // Made before the main window first shows, as at start-up.
        auto properties = std::make_unique<TfProperties>();
        fProperties = properties.get();
        OpenWindow();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(blnVistaLook);
        EXPECT_EQ(blnDefaultColors, c.DefaultColors);
        if (!c.DefaultColors)
            EXPECT_NE(HeaderTextColor, TColor(0x5B391E)) << "the fixed dark-blue text is for light palettes";

        // The drive map was built before the choice: its header takes the chosen colours.
        auto *map = static_cast<TfrDiskManager *>(w->frDiskManager);
        const QColor header = map->lblHeader->palette().color(QPalette::WindowText);
        EXPECT_EQ(header, ToQColor(HeaderTextColor));
        const QImage panel = map->cbHeader->grab().toImage();
        ASSERT_FALSE(panel.isNull());
        EXPECT_EQ(panel.pixelColor(1, 1), ToQColor(PanelColor));
        EXPECT_GE(Contrast(header, ToQColor(PanelColor)), 4.5) << header.name().toStdString() << " on "
                                                                << ToQColor(PanelColor).name().toStdString();

        // So does the status bar: its captions and values on its own background.
        const QColor bar = w->frStatusBar->pnMain->palette().color(QPalette::Window);
        for (int row = 2; row < StatusRows; ++row) {
            const QColor caption = w->frStatusBar->arCaptions[row]->palette().color(QPalette::WindowText);
            const QColor value = w->frStatusBar->arValues[row]->palette().color(QPalette::WindowText);
            EXPECT_EQ(caption, ToQColor(CaptionTextColor));
            EXPECT_EQ(value, ToQColor(ValueTextColor));
            EXPECT_GE(Contrast(caption, bar), 4.5) << "row " << row;
            EXPECT_GE(Contrast(value, bar), 4.5) << "row " << row;
        }

        // The recovery list's header and menu strip, the analysis window and the drive view's
        // group headers: each text on its own background.
        auto *recoveryList = static_cast<TfrRecoveryList *>(w->frRecoveryList);
        const QColor listHeader = recoveryList->lblHeader->palette().color(QPalette::WindowText);
        EXPECT_EQ(listHeader, ToQColor(HeaderTextColor));
        EXPECT_EQ(recoveryList->pnMenu->palette().color(QPalette::Window), ToQColor(PanelColor));
        EXPECT_GE(Contrast(listHeader, ToQColor(PanelColor)), 4.5);
        const QColor progressBack = fAnalyseProgress->palette().color(QPalette::Window);
        for (QLabel *l : {fAnalyseProgress->lblInfo, fAnalyseProgress->lblFilesFound})
            EXPECT_GE(Contrast(l->palette().color(QPalette::WindowText), progressBack), 4.5)
                << l->palette().color(QPalette::WindowText).name().toStdString() << " on "
                << progressBack.name().toStdString();
        auto *icons = w->frFileList->findChild<TFileListIconView *>();
        ASSERT_NE(icons, nullptr);
        EXPECT_GE(Contrast(icons->GroupHeaderColor(), icons->viewport()->palette().color(icons->viewport()->backgroundRole())),
                  4.5);
        {
            // The wizard's header band.
            TfRecoveryMaster wizard(w.get());
            const QPalette band = wizard.lblHeading->palette();
            EXPECT_GE(Contrast(band.color(QPalette::WindowText), wizard.lblHeading->parentWidget()->palette().color(QPalette::Window)),
                      4.5);
        }
        const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            w->grab().save(pictures + QStringLiteral("/palette-") + QString::fromLatin1(c.What).replace(u' ', u'-')
                           + QStringLiteral(".png"));

        // The properties dialog's stream viewer takes the scheme too: its bytes and offsets
        // readable on their backgrounds, its lines apart from the page.
        const TATBinHex *viewer = properties->ADSViewer;
        EXPECT_GE(Contrast(viewer->TextColorHex, viewer->TextColorHexBack), 4.5);
        EXPECT_GE(Contrast(viewer->palette().color(QPalette::Text), viewer->TextColorBackOffset), 4.5);
        EXPECT_NE(viewer->TextColorLines, viewer->TextColorHexBack);
        fProperties = nullptr;
        properties.reset();

        // The hints take the newer look from the same palette, and leave with the window; the
        // other widgets keep their own look.
        EXPECT_TRUE(HintWindowVistaStyle());
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        CloseWindow();
        EXPECT_FALSE(HintWindowVistaStyle());
    }
}

// A dark palette over a window with drives: the group headers of the drives view, the
// status bar and the wizard's header band keep readable texts (pictures of it when asked).
class DarkPaletteWindow : public WindowOnFakeMachine {
protected:
    void TearDown() override
    {
        WindowOnFakeMachine::TearDown();
        QApplication::setPalette(saved);
    }
    QPalette saved = QApplication::palette();
};

TEST_F(DarkPaletteWindow, DrivesViewStatusBarAndWizardStayReadable)
{
    QPalette dark = MakePalette(QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1), QColor(0x31, 0x36, 0x3B),
                                QColor(0x3D, 0xAE, 0xE9));
    dark.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));  // a dark blue left from a light palette
    QApplication::setPalette(dark);
    Open();
    w->resize(1100, 720);
    ASSERT_GE(Mount(QStringLiteral("fat16.img")), 0);
    ASSERT_GE(Mount(QStringLiteral("disk.img")), 0);
    w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
    ASSERT_TRUE(plendor::test::WaitUntil([&] { return CurrentViewCategory == vcDrives && List()->Model()->rowCount() > 0; }));
    auto *icons = w->frFileList->findChild<TFileListIconView *>();
    ASSERT_NE(icons, nullptr);
    const QColor listBack = icons->viewport()->palette().color(icons->viewport()->backgroundRole());
    EXPECT_GE(Contrast(icons->GroupHeaderColor(), listBack), 4.5) << icons->GroupHeaderColor().name().toStdString();
    const QColor bar = w->frStatusBar->pnMain->palette().color(QPalette::Window);
    for (int row = 0; row < StatusRows; ++row)
        EXPECT_GE(Contrast(w->frStatusBar->arCaptions[row]->palette().color(QPalette::WindowText), bar), 4.5) << row;
    const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        icons->doItemsLayout();
        w->grab().save(pictures + QStringLiteral("/dark-palette.png"));
    }
    TfRecoveryMaster wizard(w.get());
    wizard.resize(760, 560);
    EXPECT_GE(Contrast(wizard.lblHeading->palette().color(QPalette::WindowText),
                       wizard.lblHeading->parentWidget()->palette().color(QPalette::Window)),
              4.5);
}

}  // namespace
