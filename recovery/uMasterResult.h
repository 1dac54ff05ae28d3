#pragma once
// The full wizard's results page: analyses the chosen drive in place (a file-system analysis
// or a deep scan) or collects what an earlier analysis found there, lists the files that
// pass the wizard's file types and options, and lets the user check those to recover.
// Rows appear every 400 ms while an analysis runs and are sorted when it ends; the checked
// rows are the wizard's selection. Clearing blnAnalysing stops the work; what was found so
// far stays listed.
#include "recovery/uMasterFilter.h"
#include "recovery/uMasterResultModel.h"
#include "recovery/uMasterResults.h"

#include <QWidget>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class QTreeView;

class TfrmMasterResult : public QWidget {
public:
    explicit TfrmMasterResult(QWidget *parent = nullptr);
    ~TfrmMasterResult() override;

    // Inputs, set by the wizard before PrepareInfo (ReAnalyse before DoActions).
    int DriveNumber = -1;
    bool DeepAnalyse = false;
    bool ReAnalyse = true;
    TMasterFile FileTypes;
    TMasterFileOptions FileOptions;
    // The wizard's file-added event, taken over while the page analyses.
    std::function<void(int FileNumber)> *WizardFileAdded = nullptr;

    void PrepareInfo();
    // Analyses or collects, then marks the files in deleted folders and sorts the list.
    void DoActions();
    bool IsSelected() const;
    TSelectedFiles GetSelectedFiles() const;
    void SetAnalyseProgress(double NewPosition);
    // The engine renumbered its found files: rows of entries that went leave the list.
    void FilesCleared();
    void ChangeLanguage();
    bool IsWorking() const { return FWorking; }

    TMasterResults Results;
    TMasterResultModel *Model = nullptr;
    QTreeView *vstFiles = nullptr;
    QLabel *lblInfo = nullptr;
    QProgressBar *pgAnalyse = nullptr;
    QTimer *tmrAnalyseHint = nullptr;
    QToolButton *tbtnSort = nullptr;
    QMenu *pmMain = nullptr, *miSort = nullptr;
    QAction *actSortBy[6] = {};
    QAction *actSortAscending = nullptr, *actSortDescending = nullptr, *actProperties = nullptr,
            *actSelectAll = nullptr, *actClearSelection = nullptr, *actInvertSelection = nullptr, *miSelect = nullptr;

    void vstFilesHeaderClick(int Column);
    void miSelectClick();
    void UpdateSelectionInfo();
    void UpdateActions();

private:
    void RunAnalysis();
    void CollectResults();
    void SetSortDirection(bool Ascending);
    void SetSortCaption(int Column);
    void actPropertiesExecute();
    void tmrAnalyseHintTimer();
    bool FWorking = false;
    int FLanguageHook = -1;
};
