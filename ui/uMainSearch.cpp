// Find File: the search through the found files that lists its matches in the file list while
// it runs, and the command that goes from a match to the folder holding it.
//
// The search runs inside the command's handler and lets events through between entries (the
// throttled pump), so the window stays usable and the same command stops it. It ends when its
// walk is done, when the searching flag is cleared (Find again, Esc, another tree node, closing
// the window, an analysis starting, the found-file list being cleared or renumbered), or when
// the list stops showing its results. Only a search that ran to its end says that nothing was
// found.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uFileSearch.h"
#include "engine/e_uFindCriteria.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFind.h"
#include "ui/uMain.h"
#include "ui/uStatusBarClock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPersistentModelIndex>
#include <QStyle>
#include <QTimer>

namespace {

// Language texts carry one "%s" for their argument, which is put in as it stands.
QString Fmt(const QString &Text, const QString &Arg)
{
    QString r = Text;
    const qsizetype at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, Arg);
}

// Counts the search as work of the window while it runs: handed-over commands, a load and
// the removal of drives wait for it, and closing the window waits until it has returned.
struct TSearchWork {
    int &Work, &Searches;
    TSearchWork(int &W, int &S) : Work(W), Searches(S)
    {
        ++Work;
        ++Searches;
    }
    ~TSearchWork()
    {
        --Work;
        --Searches;
    }
};

}  // namespace

void TfMain::ConnectSearchCommands()
{
    fFind = new TfFind(this);
    connect(actFindFile, &QAction::triggered, this, &TfMain::actFindFileExecute);
    connect(actFoundFileLocation, &QAction::triggered, this, &TfMain::actFoundFileLocationExecute);
}

void TfMain::actFindFileExecute()
{
    if (blnSearching) {
        ChangeSearchingStatus(false);
        return;
    }
    if (FSearchDepth > 0) {
        // A stopped search is still returning: the command runs once it has.
        if (!FFindWaiting) {
            FFindWaiting = true;
            QTimer::singleShot(50, this, [this] {
                FFindWaiting = false;
                if (!blnSearching)
                    actFindFileExecute();
            });
        }
        return;
    }
    if (!fFind)
        return;
    bool accepted = false;
    {
        TClockPause pause;
        accepted = fFind->exec() == QDialog::Accepted;
    }
    // The dialog let events through: a search may have begun meanwhile.
    if (!accepted || Files.List.empty() || blnSearching || FSearchDepth > 0)
        return;
    RunFileSearch(fFind->Criteria());
}

void TfMain::RunFileSearch(const TFindCriteria &Criteria)
{
    auto *list = static_cast<TfrFileList *>(frFileList);
    bool ranToEnd = false;
    {
        TSearchWork work(FWorkDepth, FSearchDepth);
        try {
            const TFindMatcher matcher(Criteria);
            FSearchText = Criteria.Text;
            ChangeSearchingStatus(true);
            list->Clear();
            list->ChangeViewCategory(vcSearchResults);

            // The address box names the search in an item of its own, without a tree node (an
            // earlier search's item goes).
            const QString where = GetNodePath(SelectedNode());
            for (int i = cbPath->count() - 1; i >= 0; --i)
                if (!cbPath->itemData(i).value<QPersistentModelIndex>().isValid())
                    cbPath->removeItem(i);
            cbPath->insertItem(0, QIcon::fromTheme(QStringLiteral("edit-find"),
                                                   QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                               Fmt(Main[3], VisibleMarks(where)));
            cbPath->setCurrentIndex(0);
            list->CurrentView()->setFocus();

            TFileSearch search;
            // Entries hidden by the window's filter are not listed.
            const bool existing = ShowExisting, deleted = ShowDeleted;
            search.Accept = [&](int n) {
                return Files.IsFiltered(Int64(n), false, existing, deleted)
                       && matcher.IsFileFind(Files.List[size_t(n)].FileInfo);
            };
            search.OnFound = [&](int n) { list->AddFileToList(n, existing, deleted, true, -1); };
            search.KeepGoing = [&] {
                ProcessMessages();
                // A refill of the list (another node, the filter, a refresh) ends the search too:
                // its results are gone.
                return blnSearching && CurrentViewCategory == vcSearchResults && !list->IsFilesChanging();
            };
            TTreeNode *node = SelectedNode();
            search.QueueScope(node ? node->Data : -1);
            ranToEnd = blnSearching && search.Run() && blnSearching;
            if (CurrentViewCategory == vcSearchResults)
                list->FlushPendingFiles();
        } catch (...) {
            ranToEnd = false;
        }
    }
    ChangeSearchingStatus(false);
    if (ranToEnd && CurrentViewCategory == vcSearchResults && list->Model()->rowCount() == 0) {
        const TTreeNode *node = SelectedNode();
        TMsgRequest m;
        m.Text = Fmt(Message[0], Criteria.Text.trimmed());
        m.Caption = node ? Fmt(Message[1], VisibleMarks(node->Text)) : ProductCaption();  // a folder's name in the title
        m.Icon = TMsgIcon::Information;
        m.Buttons = mbOK;
        TClockPause pause;
        AskUser(m);
    }
    if (FCloseAfterWork && FWorkDepth == 0)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (FWorkDepth == 0)
        QTimer::singleShot(0, this, [this] { RunPendingCommands(); });
}

void TfMain::actFoundFileLocationExecute()
{
    if (CurrentViewCategory != vcSearchResults)
        return;
    auto *list = static_cast<TfrFileList *>(frFileList);
    try {
        const int n = list->GetSelected();
        if (Files.IsWrongNumber(n))
            return;
        const TFile file = Files.List[size_t(n)];
        GoToPath(GetFileLocation(file));
        if (CurrentViewCategory == vcSearchResults)
            return;
        // Going there may have analysed folders: the entry is looked up by what it is, not
        // only by its number.
        auto same = [&](int m) {
            if (Files.IsWrongNumber(m))
                return false;
            const TFile &f = Files.List[size_t(m)];
            return f.ParentCluster == file.ParentCluster && f.FileInfo.aDriveNumber == file.FileInfo.aDriveNumber
                   && f.FileInfo.FirstCluster == file.FileInfo.FirstCluster && f.FileInfo.strName == file.FileInfo.strName;
        };
        int found = same(n) ? n : -1;
        for (int row = 0; row < list->Model()->rowCount() && found < 0; ++row)
            if (same(list->Model()->FileNumberAt(row)))
                found = list->Model()->FileNumberAt(row);
        if (found < 0)
            return;
        list->SelectItem(found);
        list->CurrentView()->setFocus();
    } catch (...) {
    }
}
