#pragma once
// TfFileExists: the question asked when a file about to be written already exists at its
// target (a folder, a disc's file tree, an FTP folder): write over it, skip it, or write it
// under another name, for this file or for every later collision of the same run.
//
// A caller sets RenameResult to rrSkip before a run, and at each collision looks at it first:
// after rrSkipAll it skips and after rrReplaceAll it writes over the file without asking;
// otherwise it builds a proposal (FileExistsProposal), takes it without asking after
// rrRenameAll, and else fills the prompt (FillData), shows it modally and reads RenameResult
// and, for rrRename, NewFileName(). A name the prompt returns is one plain file name: it
// cannot name a folder above or below the target.
#include "_shared_units/units/uFileNames.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

enum TRenameResult : int {
    rrReplace,     // write over the existing file, this time
    rrReplaceAll,  // ... and over every later existing file of this run without asking
    rrSkip,        // do not write this file
    rrSkipAll,     // ... nor any later file of this run whose target exists
    rrRename,      // write this file under the name in the prompt's edit box
    rrRenameAll,   // write it under the proposal, and every later one under its own proposal
};

// The extension of a name or path: from the last "." after the last "/", the dot included;
// empty when there is none.
QString FileExistsExtension(const QString &Text);

// Where the numbering of each form of proposal stood in one run (one folder): every number
// below the one kept was taken when it was tried, so the n-th clash of one name costs a probe
// or two, not n. A name that stood there before the run is still asked about.
struct TProposalNumbers {
    QHash<QString, qint64> Next;  // the form's stem and extension, case-folded -> next number
};

// The name for a file whose name is taken: "photo.jpg" -> "photo (2).jpg", with the first
// number from 2 up (from where Numbers stood) for which IsTaken answers false. The stem is
// cut, never a character in two, so that the name holds at most ByteLimit bytes of UTF-8; an
// extension that would leave no room for the stem counts as part of it. Empty only when no
// number up to 2^31 - 1 is free.
QString FileExistsProposal(const QString &FileName, const std::function<bool(const QString &Name)> &IsTaken,
                           TProposalNumbers *Numbers = nullptr, int ByteLimit = MaxFileNameBytes);

class TfFileExists : public QDialog {
    Q_OBJECT
public:
    explicit TfFileExists(QWidget *parent = nullptr);
    ~TfFileExists() override;

    // The last answer; showing the prompt sets it to rrSkip, which is also the answer of Esc
    // and of the close box. It keeps its value between questions, until a showing or a caller
    // sets it.
    TRenameResult RenameResult = rrSkip;

    // aFileName collides in the folder aPath; ReplaceFileName is the proposal put into the
    // edit box; Replace and Replace All are offered only with CanReplace. Standing: the name
    // that stands there, shown beside aFileName when it is another (aFileName is then the
    // name as found, which the folder cannot hold).
    void FillData(const QString &aFileName, const QString &aPath, const QString &ReplaceFileName, bool CanReplace,
                  const QString &Standing = {});
    // The new name after rrRename: trimmed, never empty, no path.
    QString NewFileName() const;
    void ChangeLanguage();

    QFrame *pnTop = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblPath = nullptr;
    QLabel *lblStanding = nullptr;
    QLabel *imgLogo = nullptr;
    QLineEdit *edNewFileName = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnSkipAll = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnRenameAll = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void Answer(TRenameResult Result);
    void btnRenameClick();
    void Refuse(const QString &Text, int From, int Length);

    int FLanguageHook = -1;
};

// The one prompt of the program, made at start-up.
extern TfFileExists *fFileExists;
