/*
 * Shows a modal two-tab dialog of check boxes, each mirroring one global boolean setting, and
 * reports changes back to the main window. The constructor builds the pages and boxes through the
 * helpers below, applies the current language and registers a hook so later language changes
 * retitle the controls. Each time the dialog is shown, the settings are copied into the boxes and
 * two of them are remembered. OK copies the boxes back and calls the main window's callbacks only
 * for those two if they differ, then accepts; Cancel rejects without touching the settings.
 */
#include "ui/uSettingsDialog.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "ui/uDialogParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The destructor resets this to null when the dialog it points to is destroyed, so it does not
// keep pointing at a deleted dialog.
TfSettings *fSettings = nullptr;

namespace {

// The box is owned by Page and appended to the layout that Page() gave it, so boxes appear top to
// bottom in the order of the calls.
QCheckBox *CheckBox(const char *Name, const QString &Caption, QWidget *Page)
{
    auto *box = new QCheckBox(Caption, Page);
    box->setObjectName(QString::fromLatin1(Name));
    Page->layout()->addWidget(box);
    return box;
}

// Tabs appear in the order of the calls, so the first page created is index 0, the tab that
// showEvent selects.
QWidget *Page(const char *Name, QTabWidget *Pages, const QString &Caption)
{
    auto *page = new QWidget(Pages);
    page->setObjectName(QString::fromLatin1(Name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    Pages->addTab(page, Caption);
    return page;
}

// An empty translation keeps the English caption set in the constructor; widgets that are not
// buttons are left unchanged.
void SetCaption(QWidget *w, const QString &Caption)
{
    if (Caption.isEmpty())
        return;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(Caption);
}

}  // namespace

TfSettings::TfSettings(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fSettings"));
    SetDialogFrame(this);
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsMain = Page("tsMain", pcMain, QStringLiteral("Main"));
    cbEncryptedInColor =
        CheckBox("cbEncryptedInColor", QStringLiteral("Show encrypted or compressed NTFS files in color"), tsMain);
    cbPreviewInStatusBar = CheckBox("cbPreviewInStatusBar", QStringLiteral("Preview images in Status Bar"), tsMain);
    // The stretch after the boxes keeps them packed at the top of the page.
    static_cast<QVBoxLayout *>(tsMain->layout())->addStretch(1);
    tsMaster = Page("tsMaster", pcMain, QStringLiteral("Master dialog"));
    cbMasterShowOnStartup = CheckBox("cbMasterShowOnStartup", QStringLiteral("Show Master on startup"), tsMaster);
    cbMasterRemember = CheckBox("cbMasterRemember", QStringLiteral("Remember recovery choice"), tsMaster);
    cbMasterAutoclose =
        CheckBox("cbMasterAutoclose", QStringLiteral("Automatic close when complete success"), tsMaster);
    static_cast<QVBoxLayout *>(tsMaster->layout())->addStretch(1);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Only OK goes through btnOkClick; Cancel goes straight to reject, so the settings stay as
    // they were.
    connect(btnOk, &QPushButton::clicked, this, &TfSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(pcMain, 1);
    layout->addLayout(buttons);

    // Called last because it touches every control and ends with FitSize, which needs the layout;
    // the hook id is kept for removal in the destructor.
    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfSettings::~TfSettings()
{
    RemoveChangeLanguageHook(FLanguageHook);
    if (fSettings == this)
        fSettings = nullptr;
}

// One table pairs each box with its global, and both directions use it, so adding a setting takes
// one entry here.
void TfSettings::ApplySettings(bool ToControls)
{
    const std::pair<QCheckBox *, bool *> pairs[] = {
        {cbEncryptedInColor, &Main_EncryptedInColor},   {cbPreviewInStatusBar, &Main_PreviewInStatusBar},
        {cbMasterShowOnStartup, &Master_ShowOnStartup}, {cbMasterRemember, &Master_Recovery_Remember},
        {cbMasterAutoclose, &Master_AutoClose},
    };
    for (const auto &[box, setting] : pairs) {
        if (ToControls)
            box->setChecked(*setting);
        else
            *setting = box->isChecked();
    }
}

// Reset to the first tab on each show, then snapshot the two values that btnOkClick compares
// against after the boxes are filled.
void TfSettings::showEvent(QShowEvent *Event)
{
    pcMain->setCurrentIndex(0);
    ApplySettings(true);
    FEncryptedInColor = Main_EncryptedInColor;
    FPreviewInStatusBar = Main_PreviewInStatusBar;
    QDialog::showEvent(Event);
}

void TfSettings::btnOkClick()
{
    // The boxes are copied first so the comparisons see the new values. For example, preview off
    // at show and checked now gives true != false, so OnChangePreview runs; an unchanged colour
    // setting skips the repaint.
    ApplySettings(false);
    // The dialog closes whatever the window does with the change.
    try {
        if (Main_PreviewInStatusBar != FPreviewInStatusBar && OnChangePreview)
            OnChangePreview();
        if (Main_EncryptedInColor != FEncryptedInColor && OnRepaintFileList)
            OnRepaintFileList();
    } catch (...) {
    }
    accept();
}

void TfSettings::ChangeLanguage()
{
    // Indices 0 to 7 are the title, first tab, its two boxes, second tab and its three boxes; each
    // empty entry keeps the current text. FitSize runs last because the caption lengths may have
    // changed.
    if (!ProgramSettings[0].isEmpty())
        setWindowTitle(ProgramSettings[0]);
    SetCaption(btnOk, e_Controls[0]);
    SetCaption(btnCancel, e_Controls[1]);
    if (!ProgramSettings[1].isEmpty())
        pcMain->setTabText(pcMain->indexOf(tsMain), ProgramSettings[1]);
    SetCaption(cbEncryptedInColor, ProgramSettings[2]);
    SetCaption(cbPreviewInStatusBar, ProgramSettings[3]);
    if (!ProgramSettings[4].isEmpty())
        pcMain->setTabText(pcMain->indexOf(tsMaster), ProgramSettings[4]);
    SetCaption(cbMasterShowOnStartup, ProgramSettings[5]);
    SetCaption(cbMasterRemember, ProgramSettings[6]);
    SetCaption(cbMasterAutoclose, ProgramSettings[7]);
    FitSize();
}

// The fixed size blocks user resizing; a size hint of 400x200 becomes 400x241.
void TfSettings::FitSize()
{
    // The design size, or larger where a language's texts need more room.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(362, 241)));
}
