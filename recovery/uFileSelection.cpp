/*
 * Holds the page's tree model, its view, an info line and the usage bar, and turns the checked
 * rows into an image. PrepareInfo or PrepareBurnInfo comes first: it sets the mode and the free
 * space that the bar and the counters measure against, and drops any earlier image and notes. Each
 * change of the tree's counters refreshes the line and the bar through UpdateCounters. BuildImage
 * checks the selection and keeps the built image in Image and its messages in Notes only when it
 * succeeds.
 */
#include "recovery/uFileSelection.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "platform/TargetFileSystem.h"
#include "recovery/uDiscUsageBar.h"
#include "recovery/burn/uBurnRules.h"
#include "recovery/uFileTreeView.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QFile>
#include <QTreeView>
#include <QVBoxLayout>


TfrmFileSelection::TfrmFileSelection(const TRecoveryMasterLink &Link, QWidget *parent) : QWidget(parent), FLink(Link)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Tree = new TRecoveryFileTree(Link, this);
    // Each row's icon follows its name, whether it is deleted and whether it is a folder.
    Tree->Decoration = [](const TFileTreeRow &r) -> QVariant {
        TFileIcons &icons = FileIcons();
        return icons.Icon(icons.GetFileIconIndex(r.Name, r.Deleted, !r.IsFile, false, false));
    };
    Tree->Environment.Warn = [](const QString &m) { AskUser({m, {}, TMsgIcon::Warning, mbOK, mbOK}); };
    // The view's pop-up menu is stored into pmTree.
    tvFiles = NewFileTreeView(Tree, QStringLiteral("tvFiles"), this, &pmTree);
    lblInfo = new QLabel(this);
    // The free text goes on a line of its own where the window is too narrow for both.
    lblInfo->setWordWrap(true);
    frmFileProgress = new TfrmFileProgress(this);
    l->addWidget(tvFiles, 1);
    l->addWidget(lblInfo);
    l->addWidget(frmFileProgress);
    // Set last because UpdateCounters uses lblInfo and frmFileProgress, which exist only from here
    // on.
    Tree->OnCountersChanged = [this] { UpdateCounters(); };
}

void TfrmFileSelection::PrepareInfo(const QString &TargetFileName, const QString &VolumeLabel)
{
    IsBurn = false;
    FImported = false;
    FTargetFileName = TargetFileName;
    FVolumeLabel = VolumeLabel;
    // Gets the free room of the folder that will hold the image, passing its path in the local
    // file-name encoding. A negative result is kept: the bar then gets a capacity of 0 and the
    // counters leave out the free-space text.
    FFreeSize = plendor::FreeRoomAt(QFile::encodeName(QFileInfo(TargetFileName).absolutePath()).toStdString());
    // An image being replaced gives its space back when the new one takes its name.
    const QFileInfo existing(TargetFileName);
    if (FFreeSize >= 0 && existing.isFile())
        FFreeSize += existing.size();
    frmFileProgress->SetMax(std::max<Int64>(FFreeSize, 0));
    Image.reset();
    Notes.clear();
}

void TfrmFileSelection::PrepareBurnInfo(Int64 DiscFree, const QString &VolumeLabel, bool Imported)
{
    IsBurn = true;
    FImported = Imported;
    FTargetFileName.clear();
    FVolumeLabel = VolumeLabel;
    // A negative disc figure becomes 0, so in burn mode the free-space text is always shown.
    FFreeSize = std::max<Int64>(DiscFree, 0);
    frmFileProgress->SetMax(FFreeSize);
    Image.reset();
    Notes.clear();
}

void TfrmFileSelection::ClearTree()
{
    // A built image is dropped together with the rows.
    Image.reset();
    Tree->ClearTree(FVolumeLabel);
}

TSelectionWalkResult TfrmFileSelection::AddFilesToList(const QModelIndex &Parent)
{
    const TSelectionWalkResult r = Tree->AddFilesToList(Parent);
    // The top row is opened, and so is Parent when given; the top row then becomes current.
    tvFiles->expand(Tree->TopRow());
    if (Parent.isValid())
        tvFiles->expand(Parent);
    tvFiles->setCurrentIndex(Tree->TopRow());
    return r;
}

void TfrmFileSelection::ShowInfo()
{
    UpdateCounters();
}

void TfrmFileSelection::UpdateCounters()
{
    frmFileProgress->SetPosition(Tree->TreeSize());
    // This goes negative once the checked files exceed the free space; the text then names the
    // excess as a positive size.
    const Int64 remaining = FFreeSize - Tree->TreeSize();
    const QString free = FFreeSize < 0 ? QString()
                         : remaining >= 0
                             ? TextOr(MasterFileSelection[7], "Free space: %s").replace(QLatin1String("%s"), FormatSize(true, remaining))
                             : TextOr(MasterFileSelection[17], "Exceeds the free space by: %s")
                                   .replace(QLatin1String("%s"), FormatSize(true, -remaining));
    lblInfo->setText(QStringLiteral("%1 %2, %3 files, %4 folders            %5")
                         .arg(TextOr(MasterFileSelection[9], "Selected:"), FormatSize(true, Tree->TreeSize()),
                              FormatNumber(Tree->FileCount()), FormatNumber(Tree->FolderCount()), free));
    // The line is shown only in a left-to-right layout.
    lblInfo->setVisible(layoutDirection() == Qt::LeftToRight);
}

bool TfrmFileSelection::BuildImage(const TIsoImageOptions &Options, bool FatTarget, Iso_Image *Base)
{
    Notes.clear();
    // Cleared first, so that on every refusal below Image stays null and Notes empty.
    Image.reset();
    auto refuse = [](const QString &text) {
        AskUser({text, {}, TMsgIcon::Warning, mbOK, mbOK});
        return false;
    };
    if (!Tree->ExistSelection())
        return refuse(TextOr(MasterFileSelection[11], "Select the files to write."));
    const QString tooLarge = TextOr(MasterFileSelection[12], "The files do not fit on the disc.") + QLatin1Char(' ')
                             + TextOr(MasterFileSelection[13], "Remove some files or use a larger disc.");
    // A further session: its files alone are a first bound; the exact size of the session
    // is checked against the disc before anything is written.
    if (IsBurn && FImported && Tree->TreeSize() > FFreeSize)
        return refuse(tooLarge);
    auto image = std::make_unique<TIsoImage>();
    if (!image->Build(*Tree, FLink, Options, Base)) {
        // Nothing is written with rows missing: the user sees which and why.
        QStringList lines = image->Failed.mid(0, 20);
        if (image->Failed.size() > 20)
            lines << QStringLiteral("... and %1 more").arg(image->Failed.size() - 20);
        return refuse(image->Error.isEmpty()
                          ? QStringLiteral("These files and folders cannot be put into the image:\n") + lines.join(u'\n')
                          : image->Error);
    }
    // Refuses only when no file at all made it in; with some files in, the refused ones go on
    // without a refusal here.
    if (image->Files() == 0 && !image->Refused.isEmpty()) {
        // An image or a session of nothing but folders recovers nothing: said before a byte
        // is written, with each file's reason.
        QStringList lines = image->Refused.mid(0, 20);
        if (image->Refused.size() > 20)
            lines << QStringLiteral("... and %1 more").arg(image->Refused.size() - 20);
        return refuse(TextOr(MasterFileSelection[15],
                             "None of the chosen files can be recovered: the data of each is known to be wrong.")
                      + QLatin1Char('\n') + lines.join(u'\n'));
    }
    // An imported session returns before ComputeSize and gets no size note.
    if (IsBurn && FImported) {
        Notes = image->Notes;
        Image = std::move(image);
        return true;
    }
    // A negative size skips the disc fit test and, in burn mode, refuses with the image's own
    // error.
    const Int64 size = image->ComputeSize();
    // A disc is full before its last block: the image with its metadata and the run-out of
    // a track-at-once write must fit the space from the next writable address.
    if (IsBurn && size >= 0 && !FitsOnDisc(size, FFreeSize))
        return refuse(tooLarge + QStringLiteral("\n") + QStringLiteral("The image needs %1; the disc has %2 free.")
                                                          .arg(FormatSize(true, size), FormatSize(true, FFreeSize)));
    if (IsBurn && size < 0)
        return refuse(image->Error);
    // Reached in both modes. Any text from IsoImageFitProblem refuses the image; when the size is
    // negative and the image has its own error, that error is shown instead.
    if (const QString why = IsoImageFitProblem(size, FFreeSize, FatTarget); !why.isEmpty())
        return refuse(size < 0 && !image->Error.isEmpty() ? image->Error : why);
    Notes = image->Notes;
    // The size note is added after the image's own notes.
    Notes << QStringLiteral("The image will take %1.").arg(FormatSize(true, size));
    Image = std::move(image);
    return true;
}
