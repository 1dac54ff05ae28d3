#pragma once
// TfChangeFirstCluster: the first cluster of a deleted FAT32 file whose directory entry lost
// the high half of it. The FAT reader's candidates are listed beside the first bytes at the
// selected one (no further than the file reaches), in hexadecimal and as characters, so that
// the user can tell which candidate holds the beginning of the file.
//
// The dialog works on its own copy of the file's record and changes nothing until the user
// picks another candidate. Asked by the writer during a recovery, the pick goes into the
// writer's record when the dialog closes with OK or Save All; Cancel leaves that record as it
// was. Asked for the preview, every pick goes at once into the found-file list's entry, found
// again by its id (so a clearing of the list meanwhile cannot make it land on another file),
// and the preview is told; Cancel puts the first cluster back the same way.
#include "engine/e_uFileInfo.h"

#include <QByteArray>
#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class TClusterBytesModel;

// Answers of the dialog.
inline constexpr int cfcOk = 1;
inline constexpr int cfcCancel = 2;
inline constexpr int cfcSaveAll = 10;  // one copy per candidate

class TfChangeFirstCluster : public QDialog {
    Q_OBJECT
public:
    explicit TfChangeFirstCluster(QWidget *parent = nullptr);
    ~TfChangeFirstCluster() override;

    QByteArray bufData;  // the bytes in the grid
    // The answer to questions that are not shown while "Don't show in this session" is
    // ticked: 2 from the start of a showing, 10 after Save All.
    int intModalResult = cfcCancel;
    // Told after each pick when the dialog was asked for the preview.
    std::function<void()> OnChangePreview;

    // The question of ShowChangeFirstClusterForm, asked of this dialog.
    int Ask(TFile &aFile, bool DontShowSensitive, bool CanChangePreview);
    // Fills the dialog for aFile without showing it: the dialog's copy of the record, the
    // candidates as 12-digit hexadecimal numbers with the record's current one selected, and
    // its bytes. Ask calls it; aFile is the record a closing with OK or Save All writes the
    // chosen first cluster into (never for the preview, whose entry is found by its id).
    void PrefillForm(TFile &aFile, bool DontShowSensitive, bool CanChangePreview);
    void ChangeLanguage();
    // The dialog's copy of the record, with the candidate picked last.
    const TFile &File() const { return FFile; }

    QLabel *lblFileBeginning = nullptr;
    QLabel *lblFileContent = nullptr;
    QListWidget *lbClusters = nullptr;
    QTableView *dgData = nullptr;
    QCheckBox *cbDontShow = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnSaveAll = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *actHelp = nullptr;

public slots:
    void done(int Result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void lbClustersClick();
    void LoadCandidateData(Int64 Candidate);
    void CommitToList(Int64 FirstCluster);

    TFile FFile;                   // the dialog's copy of the record
    TFile *FTarget = nullptr;      // the writer's record, while the writer asks
    Int64 FOpenedFirstCluster = 0;  // the record's first cluster when the dialog was filled
    bool FCanChangePreview = false;
    bool FFilling = false;
    QFrame *bvLine = nullptr;
    TClusterBytesModel *FModel = nullptr;
    int FLanguageHook = -1;
};

// The one dialog of the program, made at start-up.
extern TfChangeFirstCluster *fChangeFirstCluster;

// The main window's answer to the FAT reader's question (TFAT::OnShowChangeFirstClusterForm,
// asked by the writer with DontShowSensitive) and to the preview's "Change first cluster"
// (CanChangePreview): which candidate first cluster aFile takes. Returns 1 (OK), 2 (Cancel) or
// 10 (Save All: one copy per candidate). A file with at most one candidate, and with
// DontShowSensitive a ticked "Don't show in this session", gets the kept answer without a
// question; so does a call from any thread but the user interface's.
int ShowChangeFirstClusterForm(TFile &aFile, bool DontShowSensitive, bool CanChangePreview);
