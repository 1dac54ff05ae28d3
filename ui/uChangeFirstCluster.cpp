/*
 * Shows a modal choice between a file record's candidate first clusters, with the opening bytes of
 * the selected one read from its drive, so the user can tell which candidate starts the file. Ask
 * decides whether to show the dialog at all, and PrefillForm copies the record into FFile and
 * fills the list. Each pick runs lbClustersClick, which loads the bytes through LoadCandidateData
 * and, for the preview, pushes the pick into the found-file list through CommitToList. done
 * settles the result: OK and Save All copy the pick into FTarget when one is set, and Cancel
 * restores FOpenedFirstCluster. FFilling separates the pick made while filling from the user's own
 * picks.
 */
#include "ui/uChangeFirstCluster.h"

#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "engine/fat/e_uFAT.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QThread>

// The single instance; the destructor clears it only when it still points at that dialog, and
// ShowChangeFirstClusterForm answers Cancel while it is null.
TfChangeFirstCluster *fChangeFirstCluster = nullptr;

namespace {

// rowCount rounds up by this and data slices the buffer by it, so 512 bytes make 64 rows.
constexpr int kBytesPerRow = 8;


}  // namespace

// The grid over bufData: eight bytes a row, as hexadecimal digits and as characters.
class TClusterBytesModel : public QAbstractTableModel {
public:
    explicit TClusterBytesModel(QObject *parent) : QAbstractTableModel(parent) {}

    // Swapping the buffer inside a model reset makes the view drop its rows and ask rowCount and
    // data again.
    void SetBytes(const QByteArray &Bytes)
    {
        beginResetModel();
        FBytes = Bytes;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        // Rounds up to whole rows and keeps at least one: 0 bytes give 1 empty row, and 13 bytes
        // give (13+7)/8 = 2 rows, the second holding 5 bytes.
        return std::max<int>(1, int((FBytes.size() + kBytesPerRow - 1) / kBytesPerRow));
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text is served; every other role gets an empty QVariant.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const qsizetype from = qsizetype(index.row()) * kBytesPerRow;
        // Clamps the last row to the buffer: with 13 bytes, row 1 covers bytes 8 to 12 and not 8
        // to 15.
        const qsizetype to = std::min<qsizetype>(FBytes.size(), from + kBytesPerRow);
        QString text;
        for (qsizetype i = from; i < to; ++i) {
            const uchar b = uchar(FBytes.at(i));
            if (index.column() == 0) {
                if (i > from)
                    text += QLatin1Char(' ');
                // Two upper-case hexadecimal digits per byte, separated by spaces: bytes 0x4d and
                // 0x5a show as "4D 5A".
                text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            } else {
                // Bytes 32 to 126 show as their ASCII character and every other byte as a dot, so
                // control and high bytes keep the column one character per byte.
                text += b >= 32 && b <= 126 ? QChar(b) : QChar(u'.');
            }
        }
        return text;
    }

private:
    QByteArray FBytes;
};

TfChangeFirstCluster::TfChangeFirstCluster(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Every widget below sits at a fixed position, so the dialog keeps this one size.
    setFixedSize(473, 323);
    setModal(true);
    setWindowTitle(QStringLiteral("Beginning of file"));

    lblFileBeginning = new QLabel(QStringLiteral("Beginning of the file"), this);
    lblFileBeginning->move(12, 15);
    lblFileContent = new QLabel(QStringLiteral("File content"), this);
    lblFileContent->move(147, 15);

    lbClusters = new QListWidget(this);
    lbClusters->setGeometry(8, 34, 129, 185);
    lbClusters->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click picks the line even when it is the current one already: the record's own first
    // cluster may be none of the candidates.
    connect(lbClusters, &QListWidget::currentRowChanged, this, [this] { lbClustersClick(); });
    connect(lbClusters, &QListWidget::itemClicked, this, [this] { lbClustersClick(); });

    FModel = new TClusterBytesModel(this);
    dgData = new QTableView(this);
    dgData->setGeometry(143, 34, 322, 185);
    dgData->setModel(FModel);
    dgData->horizontalHeader()->hide();
    dgData->verticalHeader()->hide();
    // Rows 16 pixels high and the fixed-pitch system font set below keep the hexadecimal digits
    // lined up in columns.
    dgData->verticalHeader()->setDefaultSectionSize(16);
    dgData->setColumnWidth(0, 215);
    dgData->setColumnWidth(1, 70);
    dgData->setShowGrid(false);
    dgData->setSelectionMode(QAbstractItemView::NoSelection);
    dgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dgData->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dgData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    bvLine = new QFrame(this);
    bvLine->setGeometry(8, 236, 457, 13);
    bvLine->setFrameShape(QFrame::HLine);
    bvLine->setFrameShadow(QFrame::Sunken);

    cbDontShow = new QCheckBox(QStringLiteral("Don't show in this session"), this);
    cbDontShow->setGeometry(174, 255, 291, 17);

    actHelp = new QAction(QStringLiteral("Help"), this);
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(actHelp);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("using_file_beginning.htm")); });
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setGeometry(8, 284, 75, 25);
    btnHelp->setAutoDefault(false);
    // The button triggers the F1 action, so both open the same help topic.
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);

    btnSaveAll = new QPushButton(QStringLiteral("Save All"), this);
    btnSaveAll->setGeometry(174, 284, 97, 25);
    btnSaveAll->setAutoDefault(false);
    // Each button closes through done with its own code; done applies or undoes the pick before
    // exec returns.
    connect(btnSaveAll, &QPushButton::clicked, this, [this] { done(cfcSaveAll); });
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setGeometry(309, 284, 75, 25);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(cfcOk); });
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(390, 284, 75, 25);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(cfcCancel); });

    setTabOrder(lbClusters, dgData);
    setTabOrder(dgData, cbDontShow);
    setTabOrder(cbDontShow, btnHelp);
    setTabOrder(btnHelp, btnSaveAll);
    setTabOrder(btnSaveAll, btnOk);
    setTabOrder(btnOk, btnCancel);

    // The hook id is kept so the destructor can remove the hook.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfChangeFirstCluster::~TfChangeFirstCluster()
{
    // Removing the hook first means a later language change cannot call ChangeLanguage on a
    // destroyed dialog.
    RemoveChangeLanguageHook(FLanguageHook);
    if (fChangeFirstCluster == this)
        fChangeFirstCluster = nullptr;
}

void TfChangeFirstCluster::ChangeLanguage()
{
    // TextOr takes the translated string or the English default; the Help button copies the
    // action's text so the two read the same.
    btnOk->setText(TextOr(e_Controls[0], "Ok"));
    btnCancel->setText(TextOr(e_Controls[1], "Cancel"));
    actHelp->setText(TextOr(e_Controls[2], "Help"));
    btnHelp->setText(actHelp->text());
    btnSaveAll->setText(TextOr(e_Controls[4], "Save All"));
    cbDontShow->setText(TextOr(s_ChangeFirstCluster[1], "Don't show in this session"));
    lblFileBeginning->setText(TextOr(s_ChangeFirstCluster[2], "Beginning of the file"));
    lblFileContent->setText(TextOr(s_ChangeFirstCluster[3], "File content"));
    // The labels are placed by hand, with no layout to size them, so each is resized to its new
    // text.
    for (QLabel *l : {lblFileBeginning, lblFileContent})
        l->adjustSize();
}

// Returns the kept answer without showing anything when there is at most one candidate, when
// "Don't show" is ticked and the question is the writer's, or when filling throws. Otherwise runs
// the dialog, and any exec result but OK or Save All counts as Cancel: 0 becomes 2.
int TfChangeFirstCluster::Ask(TFile &aFile, bool DontShowSensitive, bool CanChangePreview)
{
    try {
        if (aFile.FileInfo.FirstClusters().size() <= 1)
            return intModalResult;
        if (DontShowSensitive && cbDontShow->isChecked())
            return intModalResult;
        PrefillForm(aFile, DontShowSensitive, CanChangePreview);
    } catch (...) {
        return intModalResult;
    }
    const int result = exec();
    // Dropping the pointer after each question means no later call can write into the record of an
    // earlier one.
    FTarget = nullptr;
    return result == cfcOk || result == cfcSaveAll ? result : cfcCancel;
}

void TfChangeFirstCluster::PrefillForm(TFile &aFile, bool DontShowSensitive, bool CanChangePreview)
{
    // The tick box and Save All belong to the writer's question only.
    cbDontShow->setVisible(DontShowSensitive);
    btnSaveAll->setVisible(DontShowSensitive);
    FCanChangePreview = CanChangePreview;
    // The preview's record lies in the found-file list, which may change while the dialog is
    // open: it is reached through its id only.
    FTarget = CanChangePreview ? nullptr : &aFile;
    // FOpenedFirstCluster is taken before any pick, so Cancel can put it back.
    FFile = aFile;
    FOpenedFirstCluster = aFile.FileInfo.FirstCluster;
    QString caption = TextOr(s_ChangeFirstCluster[0], "Choose the first cluster of \"%s\"");
    // Only the first "%s" takes the file name, passed through VisibleMarks; a caption without "%s"
    // is kept as it is.
    if (const qsizetype at = caption.indexOf(QLatin1String("%s")); at >= 0)
        caption.replace(at, 2, VisibleMarks(aFile.FileInfo.strName));
    setWindowTitle(caption);

    // While this is set, lbClustersClick loads the bytes even for the record's own candidate and
    // sends nothing to the found-file list.
    FFilling = true;
    {
        // List signals stay blocked while the items are cleared and added, so the half-filled list
        // calls nothing; the click is made once by hand below.
        const QSignalBlocker quiet(lbClusters);
        lbClusters->clear();
        int current = -1;
        for (Int64 candidate : FFile.FileInfo.FirstClusters()) {
            // Zero-padded to 12 upper-case hexadecimal digits: 0x1a2b shows as "000000001A2B". The
            // number itself goes into UserRole, so it is read back without parsing the text.
            auto *item = new QListWidgetItem(QStringLiteral("%1").arg(candidate, 12, 16, QLatin1Char('0')).toUpper());
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(candidate));
            lbClusters->addItem(item);
            // The first item equal to the record's first cluster is selected; later duplicates are
            // passed over.
            if (current < 0 && candidate == FOpenedFirstCluster)
                current = lbClusters->count() - 1;
        }
        // The record's own candidate is shown; a record whose first cluster is none of them
        // shows the first candidate's bytes, and keeps its first cluster until a pick.
        lbClusters->setCurrentRow(current >= 0 ? current : 0);
    }
    bufData.clear();
    FModel->SetBytes(bufData);
    // The hand-made click stores the shown candidate in the copy, and the next line puts back the
    // record's own value.
    lbClustersClick();
    FFile.FileInfo.FirstCluster = FOpenedFirstCluster;
    FFilling = false;
}

void TfChangeFirstCluster::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Resetting at each showing means that only a Save All in this showing makes later unshown
    // questions answer Save All.
    intModalResult = cfcCancel;
    lbClusters->setFocus();
}

// Reached from both currentRowChanged and itemClicked, so one click can call it twice; the second
// call returns early because the copy already holds that candidate. Exceptions are swallowed, so a
// failed read leaves the dialog open.
void TfChangeFirstCluster::lbClustersClick()
{
    try {
        const QListWidgetItem *item = lbClusters->currentItem();
        if (!item)
            return;
        const Int64 candidate = item->data(Qt::UserRole).toLongLong();
        // Outside filling, picking the current candidate again neither reads the bytes again nor
        // commits again.
        if (!FFilling && candidate == FFile.FileInfo.FirstCluster)
            return;
        LoadCandidateData(candidate);
        // The copy always takes the pick; the found-file list is changed only for the preview.
        FFile.FileInfo.FirstCluster = candidate;
        if (!FFilling && FCanChangePreview)
            CommitToList(candidate);
    } catch (...) {
    }
}

void TfChangeFirstCluster::LoadCandidateData(Int64 Candidate)
{
    bufData.clear();
    // The drive as the list knows it now: drives removed meanwhile renumber the others.
    const int n = Files.IndexOfId(FFile.Id);
    const int drive = n >= 0 ? Files.List[size_t(n)].FileInfo.aDriveNumber : FFile.FileInfo.aDriveNumber;
    // For the preview, an entry gone from the list leaves the grid empty; the writer's record
    // reads with its own drive number.
    if (n >= 0 || !FCanChangePreview) {
        // Whole clusters come back: the candidate's first one, no further than the file reaches.
        bufData = FAT.GetClusterData(drive, Candidate, 512);
        // A 300-byte file shows only 300 bytes of the cluster, and a negative size shows none.
        if (bufData.size() > FFile.FileInfo.aSize)
            bufData.truncate(qsizetype(std::max<Int64>(0, FFile.FileInfo.aSize)));
    }
    FModel->SetBytes(bufData);
    // Each candidate's bytes are shown starting from their first row.
    dgData->scrollToTop();
}

// Writes the pick into the list entry found by id, marks the list as changed, and then tells the
// preview, if a handler is set, so it can show the file again.
void TfChangeFirstCluster::CommitToList(Int64 FirstCluster)
{
    const int n = Files.IndexOfId(FFile.Id);
    if (n < 0)
        return;  // the entry is gone: nothing to change, nothing to show again
    Files.List[size_t(n)].FileInfo.FirstCluster = FirstCluster;
    Files.NoteChanged();
    if (OnChangePreview)
        OnChangePreview();
}

void TfChangeFirstCluster::done(int Result)
{
    // Exceptions are swallowed so that QDialog::done below always closes the dialog.
    try {
        if (Result == cfcOk || Result == cfcSaveAll) {
            // Only the writer's question has a target; for the preview each pick has already
            // reached the list.
            if (FTarget)
                FTarget->FileInfo.FirstCluster = FFile.FileInfo.FirstCluster;
            // OK leaves the kept answer at the Cancel set when the dialog was shown.
            if (Result == cfcSaveAll)
                intModalResult = cfcSaveAll;
        } else if (FFile.FileInfo.FirstCluster != FOpenedFirstCluster) {
            // Cancel undoes the picks: the first cluster the record had when the dialog opened.
            FFile.FileInfo.FirstCluster = FOpenedFirstCluster;
            // The preview's picks already reached the list entry, so the restored value is written
            // there too.
            if (FCanChangePreview)
                CommitToList(FOpenedFirstCluster);
        }
    } catch (...) {
    }
    QDialog::done(Result);
}

void TfChangeFirstCluster::reject()
{
    // Esc and the close box.
    done(cfcCancel);
}

// With no dialog the answer is Cancel. With no application, or on a thread other than the
// application's, the kept answer comes back and no widget is touched, since widgets belong to the
// application's thread.
int ShowChangeFirstClusterForm(TFile &aFile, bool DontShowSensitive, bool CanChangePreview)
{
    if (!fChangeFirstCluster)
        return cfcCancel;
    if (!QApplication::instance() || QThread::currentThread() != QApplication::instance()->thread())
        return fChangeFirstCluster->intModalResult;
    return fChangeFirstCluster->Ask(aFile, DontShowSensitive, CanChangePreview);
}
