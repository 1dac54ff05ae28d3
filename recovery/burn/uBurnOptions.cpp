/*
 * Builds the burn options page once with empty captions and fills it for each disc. PrepareInfo
 * writes the captions and the disc's details, Clear empties them, and Validate checks the label
 * before storing the name options through ApplySettings. The page keeps its own copy of the disc's
 * speeds so that a combo box index maps back to kB/s in SpeedKBps. ApplySettings moves the
 * restore-folder and symbol-replacement settings between the shared Master_Recovery_ values and
 * the controls, in the direction ToForm chooses.
 */
#include "recovery/burn/uBurnOptions.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/burn/uBurnRules.h"
#include "recovery/uSaveWalk.h"
#include "recovery/uSymbolEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>


TfrmBurnOptions::TfrmBurnOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBurnOptions"));
    auto *l = new QVBoxLayout(this);
    auto *device = new QGroupBox(this);
    auto *dl = new QGridLayout(device);
    lblBurner = new QLabel(device);
    // The drive names itself.
    lblBurner->setTextFormat(Qt::PlainText);
    lblMedia = new QLabel(device);
    lblMedia->setTextFormat(Qt::PlainText);
    // A long device name wraps rather than squeezing the options beside it.
    for (QLabel *l : {lblBurner, lblMedia}) {
        l->setWordWrap(true);
        // A minimum width of 1 lets the layout shrink the label below its text's width, so word
        // wrap can take effect.
        l->setMinimumWidth(1);
    }
    sbtnChangeDevice = new QPushButton(device);
    // The flat button is given the link colour in PrepareInfo, so it reads as a link.
    sbtnChangeDevice->setFlat(true);
    sbtnChangeDevice->setAutoDefault(false);
    dl->addWidget(lblBurner, 0, 0);
    dl->addWidget(sbtnChangeDevice, 0, 1, Qt::AlignRight);
    dl->addWidget(lblMedia, 1, 0, 1, 2);
    auto *options = new QGroupBox(this);
    auto *g = new QGridLayout(options);
    lblLabel = new QLabel(options);
    edDiscLabel = new QLineEdit(options);
    edDiscLabel->setObjectName(QStringLiteral("edDiscLabel"));
    edDiscLabel->setMaxLength(kMaxDiscLabel);
    lblLabelMax = new QLabel(options);
    lblSpeed = new QLabel(options);
    cmbSpeed = new QComboBox(options);
    lblFileSystem = new QLabel(options);
    cbFileSystem = new QComboBox(options);
    // The item order is the order FileSystemType casts to TIsoFileSystem and that
    // FileSystemForItem reads: 0 Joliet, 1 Level 2, 2 Level 1.
    cbFileSystem->addItems({QStringLiteral("ISO 9660 + Joliet"), QStringLiteral("ISO9660 (Level 2)"),
                            QStringLiteral("ISO9660 (Level 1)")});
    cbMultiSession = new QCheckBox(options);
    cbRestoreFolders = new QCheckBox(options);
    cbReplaceSymbols = new QCheckBox(options);
    edUnknownSymbols = new QLineEdit(options);
    edUnknownSymbols->setObjectName(QStringLiteral("edUnknownSymbols"));
    KeepReplacementSymbol(edUnknownSymbols);
    edUnknownSymbols->setFixedWidth(40);
    g->addWidget(lblLabel, 0, 0);
    g->addWidget(edDiscLabel, 0, 1);
    g->addWidget(lblLabelMax, 0, 2);
    g->addWidget(lblSpeed, 1, 0);
    g->addWidget(cmbSpeed, 1, 1);
    g->addWidget(lblFileSystem, 2, 0);
    g->addWidget(cbFileSystem, 2, 1);
    g->addWidget(cbMultiSession, 3, 0, 1, 3);
    g->addWidget(cbRestoreFolders, 4, 0, 1, 3);
    g->addWidget(cbReplaceSymbols, 5, 0, 1, 2);
    g->addWidget(edUnknownSymbols, 5, 2, Qt::AlignLeft);
    l->addWidget(device);
    l->addWidget(options);
    l->addStretch(1);
    // A click does nothing unless the owner has set OnShowDevicesScanning.
    connect(sbtnChangeDevice, &QPushButton::clicked, this, [this] {
        if (OnShowDevicesScanning)
            OnShowDevicesScanning();
    });
    connect(cbReplaceSymbols, &QCheckBox::toggled, this, [this](bool on) {
        edUnknownSymbols->setEnabled(on);
        // Focus moves only on a visible page, so the toggles ApplySettings makes while the page is
        // hidden leave focus alone.
        if (on && isVisible())
            edUnknownSymbols->setFocus();
    });
    // The box starts checked, and PrepareInfo checks it again for every disc.
    cbMultiSession->setChecked(true);
}

void TfrmBurnOptions::ApplySettings(bool ToForm, bool UseRestoreFolders)
{
    if (ToForm) {
        // When restore folders are not in use, the box is hidden, and the store branch below then
        // leaves Master_Recovery_Folders untouched.
        cbRestoreFolders->setVisible(UseRestoreFolders);
        cbRestoreFolders->setChecked(Master_Recovery_Folders);
        cbReplaceSymbols->setChecked(Master_Recovery_CanReplaceSymbols);
        edUnknownSymbols->setText(ReplacementSymbol(Master_Recovery_UnknownSymbols));
        // The state is set explicitly because toggled fires only when the checked state changes,
        // not when it stays the same.
        edUnknownSymbols->setEnabled(cbReplaceSymbols->isChecked());
    } else {
        if (!cbRestoreFolders->isHidden())
            Master_Recovery_Folders = cbRestoreFolders->isChecked();
        Master_Recovery_CanReplaceSymbols = cbReplaceSymbols->isChecked();
        Master_Recovery_UnknownSymbols = edUnknownSymbols->text();
    }
}

void TfrmBurnOptions::Clear()
{
    lblBurner->clear();
    lblMedia->clear();
    cmbSpeed->clear();
    FSpeeds.clear();
    edDiscLabel->clear();
    // The limit goes back to 16 because PrepareInfo may have raised it for a longer label on the
    // previous disc.
    edDiscLabel->setMaxLength(kMaxDiscLabel);
    HaveMultisession = false;
    SetFileSystemEnabled(true);
}

void TfrmBurnOptions::PrepareInfo(const TBurnDevice &Device, const QString &DefaultLabel)
{
    // The two group boxes are found again as the labels' parents, where the constructor placed
    // them.
    auto *device = static_cast<QGroupBox *>(lblBurner->parentWidget());
    auto *options = static_cast<QGroupBox *>(lblLabel->parentWidget());
    // The colon is stripped from the device caption: "Device:" becomes the title " Device ".
    device->setTitle(QStringLiteral(" %1 ").arg(TextOr(MasterSelectDevice[2], "Device:").remove(u':')));
    options->setTitle(QStringLiteral(" %1 ").arg(TextOr(MasterBurnOptions[0], "Burn options")));
    lblLabel->setText(TextOr(MasterBurnOptions[2], "Disc label:"));
    sbtnChangeDevice->setText(QStringLiteral("Change device"));
    lblSpeed->setText(TextOr(MasterBurnOptions[3], "Write speed:"));
    lblFileSystem->setText(TextOr(MasterBurnOptions[12], "File system"));
    cbMultiSession->setText(QStringLiteral("Leave the disc open for further sessions (multisession)"));
    cbRestoreFolders->setText(TextOr(MasterSaveOptions[4], "Keep the folder structure"));
    cbReplaceSymbols->setText(TextOr(MasterSaveOptions[6], "Replace characters not allowed in names with"));
    QPalette accent = sbtnChangeDevice->palette();
    accent.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    sbtnChangeDevice->setPalette(accent);

    // trimmed drops the leading blank when Vendor is empty: "" and "DVDRW" give "DVDRW
    // (/dev/sr0)".
    lblBurner->setText(QStringLiteral("%1 %2 (%3)").arg(Device.Vendor, Device.Product,
                                                        QString::fromStdString(Device.Address)).trimmed());
    lblMedia->setText(Device.ProfileName);
    FSpeeds = Device.Speeds;
    cmbSpeed->clear();
    for (const TDiscSpeed &s : FSpeeds)
        cmbSpeed->addItem(s.Text);
    // With no speeds the index is -1 and nothing is selected; SpeedKBps then returns 0.
    cmbSpeed->setCurrentIndex(int(FSpeeds.size()) - 1);  // the fastest
    // DVD media are written with one session per burn: the choice is shown, not offered.
    cbMultiSession->setChecked(true);
    // The box is left checked even on DVD media; it is only disabled there.
    cbMultiSession->setEnabled(!IsDVDProfile(Device.Profile));
    HaveMultisession = Device.State == TDiscState::Appendable;
    // Only an appendable disc is matched. Otherwise own is -1, and the current item and an enabled
    // combo box stay.
    const int own = HaveMultisession ? FileSystemItemForDisc(Device) : -1;
    if (own >= 0)
        SetFileSystemItemIndex(own);
    // A further session keeps the disc's file system; a disc whose file system is not ours
    // to match (UDF, none read) leaves the choice to the user.
    SetFileSystemEnabled(own < 0);
    // A label the disc already has is kept whole when a session is added, however long its
    // writer let it be; a label typed here has at most 16 characters.
    edDiscLabel->setMaxLength(std::max<int>(kMaxDiscLabel, int(Device.Label.size())));
    lblLabelMax->setText(QStringLiteral("(max. %1)").arg(edDiscLabel->maxLength()));
    SetDiscLabel(Device.Label.isEmpty() ? DefaultLabel : Device.Label);
    // The page was laid out before its captions had texts: lay it out again with them.
    device->layout()->invalidate();
    options->layout()->invalidate();
    layout()->activate();
}

bool TfrmBurnOptions::Validate()
{
    // The label is checked before anything is stored, so a refused label leaves the shared
    // settings as they were.
    if (!IsDiscLabelAcceptable(edDiscLabel->text())) {
        AskUser({TextOr(MasterBurnOptions[16], "Enter a disc label."), {}, TMsgIcon::Warning, mbOK, mbOK});
        edDiscLabel->setFocus();
        return false;
    }
    // The current visibility of the box is passed on, so a hidden restore-folder box is not
    // stored.
    ApplySettings(false, !cbRestoreFolders->isHidden());
    return true;
}

// Blanks around the label are removed from what the burn receives; the field itself keeps them.
QString TfrmBurnOptions::DiscLabel() const { return edDiscLabel->text().trimmed(); }
void TfrmBurnOptions::SetDiscLabel(const QString &Label) { edDiscLabel->setText(Label); }
bool TfrmBurnOptions::Multisession() const { return cbMultiSession->isChecked(); }

int TfrmBurnOptions::SpeedKBps() const
{
    const int i = cmbSpeed->currentIndex();
    // An index outside the copied speeds gives 0, the same as no speeds at all.
    return i >= 0 && size_t(i) < FSpeeds.size() ? FSpeeds[size_t(i)].KBps : 0;
}

TIsoFileSystem TfrmBurnOptions::FileSystemType() const
{
    // The clamp maps an index of -1 (no item selected) to 0, ISO 9660 + Joliet.
    return TIsoFileSystem(std::clamp(cbFileSystem->currentIndex(), 0, 2));
}

bool TfrmBurnOptions::FileSystemEnabled() const { return cbFileSystem->isEnabled(); }

void TfrmBurnOptions::SetFileSystemEnabled(bool Enabled)
{
    cbFileSystem->setEnabled(Enabled);
    lblFileSystem->setEnabled(Enabled);
}

void TfrmBurnOptions::SetFileSystemItemIndex(int Index)
{
    // An index outside the list is ignored, and the current item stays.
    if (Index >= 0 && Index < cbFileSystem->count())
        cbFileSystem->setCurrentIndex(Index);
}

// A hidden box counts as checked, so the folder structure is kept when the option is not offered.
bool TfrmBurnOptions::Folders() const { return cbRestoreFolders->isHidden() || cbRestoreFolders->isChecked(); }
