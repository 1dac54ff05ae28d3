// The colour scheme of the main window, chosen once when it first shows. The program's own
// painters (drive map, status bar, panel headers, progress windows, hex viewer) take their
// colours from the scheme's globals, derived from the desktop's palette.
//
// The newer look is always on: the themed painting and the newer hint window need nothing a
// Linux desktop lacks. Its light-blue colours (dark-blue header text on a pale tint) were
// made for the light standard palette only, so they are taken only on a light palette; a dark
// or otherwise unusual palette gets the classic colours, which derive every text colour from
// the palette's own text colour and stay readable on it.
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uHintWindow.h"
#include "_shared_units/units/widgets/uInterfaceFont.h"
#include "_shared_units/units/widgets/uProgress.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "preview/pane/uPreview.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uDiskManager.h"
#include "ui/uMain.h"
#include "ui/uProperties.h"
#include "ui/uRecoveryList.h"
#include "ui/uStatusBar.h"

#include <QSplitter>
#include <QTreeView>

namespace {

// Perceived brightness 0 .. 255 (ITU-R BT.601 weights).
int Brightness(TColor Color)
{
    return (299 * ColorRed(Color) + 587 * ColorGreen(Color) + 114 * ColorBlue(Color)) / 1000;
}

// The palette is of the light standard kind the light-blue colours were made for: light
// lists and panels under dark text. The bounds leave room for the near-white shades of the
// usual light themes and keep out every dark and mid-grey one.
bool IsDefaultColors(TColor Window, TColor BtnFace, TColor WindowText)
{
    return Brightness(Window) >= 200 && Brightness(BtnFace) >= 176 && Brightness(WindowText) <= 96;
}

}  // namespace

void TfMain::ApplyColorScheme()
{
    try {
        const TColor window = SystemColor(TSystemColor::Window);
        const TColor windowText = SystemColor(TSystemColor::WindowText);
        const TColor btnFace = SystemColor(TSystemColor::BtnFace);
        const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
        blnVistaLook = true;
        blnDefaultColors = IsDefaultColors(window, btnFace, windowText);

        SetHintWindowStyle(blnVistaLook);
        QFont f = font();
        SetVistaFont(f);
        setFont(f);

        QPalette mainPalette = FMainSplitter->palette();
        if (blnVistaLook && blnDefaultColors) {
            HeaderTextColor = 0x5B391E;
            ValueTextColor = 0x5B391E;
            CaptionTextColor = DarkenColor(BlendColors(windowText, tint, 10), 45);
            InfoBarColor = DarkenColor(BlendColors(btnFace, tint, 70), -3);
            InfoBarLightColor = DarkenColor(tint, 4);
            mainPalette.setColor(QPalette::Window, ToQColor(DarkenColor(window, 1)));
            SplitterColor = tint;
            PanelColor = BlendColors(DarkenColor(window, 1), tint, 80);
        } else {
            HeaderTextColor = DarkenColor(windowText, -15);
            CaptionTextColor = DarkenColor(windowText, -30);
            ValueTextColor = DarkenColor(windowText, -15);
            InfoBarColor = btnFace;
            InfoBarLightColor = DarkenColor(btnFace, 10);
            SplitterColor = btnFace;
            PanelColor = DarkenColor(window, 2);
        }
        // The properties dialog's stream viewer: its offset column and lines in the scheme's
        // shades, its bytes a little lighter than the text.
        if (fProperties && fProperties->ADSViewer) {
            TATBinHex *viewer = fProperties->ADSViewer;
            if (blnVistaLook && blnDefaultColors) {
                viewer->TextColorBackOffset = ToQColor(DarkenColor(BlendColors(btnFace, tint, 70), -4.5));
                viewer->TextColorLines = ToQColor(DarkenColor(tint, 4));
            } else {
                // Shades of the window colour, lighter on a dark one: black darkened stays
                // black, and the sector lines would vanish.
                const double away = Brightness(window) < 128 ? -1 : 1;
                viewer->TextColorBackOffset = ToQColor(DarkenColor(window, 3 * away));
                viewer->TextColorLines = ToQColor(DarkenColor(window, 10 * away));
            }
            viewer->TextColorHex = viewer->TextColorHex2 = ToQColor(DarkenColor(windowText, -30));
            viewer->viewport()->update();
        }
        FMainSplitter->setPalette(mainPalette);
        FMainSplitter->setAutoFillBackground(blnVistaLook && blnDefaultColors);

        tvFolders->setRootIsDecorated(blnVistaLook);
        if (auto *map = qobject_cast<TfrDiskManager *>(frDiskManager))
            map->ChangeColors();
        frStatusBar->ChangeColors(blnVistaLook && blnDefaultColors);
        if (auto *recoveryList = qobject_cast<TfrRecoveryList *>(frRecoveryList))
            recoveryList->ChangeColors();
        // The analysis window's newer colours hold the same fixed dark-blue caption.
        if (fAnalyseProgress)
            fAnalyseProgress->ChangeColors(blnVistaLook && blnDefaultColors);
        // The progress window's newer colours hold a fixed dark-blue caption as well: like the
        // status bar it takes them only on the light palette they were made for.
        if (fProgress)
            fProgress->ChangeColors(blnVistaLook && blnDefaultColors);
        if (frPreview)
            static_cast<TfrPreview *>(frPreview)->ChangeInterfaceStyle();
        if (OpenSlots.HexViewerColors)
            OpenSlots.HexViewerColors(blnVistaLook);
        update();
    } catch (...) {
    }
    ProcessMessages();
}
