#pragma once
// Rename dialog and AskValidFileName: settles a target name that holds characters file
// names may not hold, either silently (replacing them by the configured character) or by
// asking the user, who may rename, skip the file or skip all.
#include <QDialog>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Modal results of the dialog and of AskValidFileName.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrNo = 7;       // Skip
inline constexpr int mrNoToAll = 9;  // Skip All

// 1-based position of a character file names may not hold, 0 when there is none. The
// nine characters \ / : * ? " < > | are tried in this order and the first of them that
// occurs gives its first position; control characters, which no target name may hold
// either, are tried last.
int ForbiddenCharPosition(const QString &Name);

// Names that are not a usable target even without forbidden characters: the empty name
// and the folder references "." and "..".
bool IsReservedFileName(const QString &Name);

// Every forbidden character replaced by `Replacement`, going from the last to the first.
QString ReplaceForbiddenChars(const QString &Name, QChar Replacement);

class TfRename : public QDialog
{
    Q_OBJECT
public:
    explicit TfRename(QWidget *parent = nullptr);
    ~TfRename() override;

    bool IsFolder = false;

    void ChangeLanguage();
    void ApplySettings(bool Load);

    QLabel *lblOldFileName = nullptr;
    QLineEdit *edOldFileName = nullptr;
    QLabel *lblNewFileName = nullptr;
    QLineEdit *edNewFileName = nullptr;
    QCheckBox *cbReplaceSymbols = nullptr;
    QLineEdit *edUnknownSymbols = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnSkipAll = nullptr;
    QPushButton *btnRename = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void btnRenameClick();
    void cbReplaceSymbolsClick();
    void SelectForbiddenChar();

    QFrame *bvLine = nullptr;
    int FLanguageHook = -1;
};

extern TfRename *fRename;

// 1: Name is valid now (unchanged, repaired or renamed); 7: skip; 9: skip all; 2: the
// dialog was closed from its title bar. After the dialog Name holds its new-name text.
int AskValidFileName(QString &Name, bool IsFolder);
