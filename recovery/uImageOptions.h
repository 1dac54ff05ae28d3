#pragma once
// The wizard's ISO image options page: the image file, the volume label (at most 16
// characters), the file system, and the name options shared with the folder output.
#include "recovery/uIsoImage.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Today's date as the default volume label: "dd MMM yyyy" in the user's locale, without the
// characters file names refuse, trimmed, at most 16 characters.
QString DefaultDiscLabel(const QDate &Date, const QLocale &Locale);

// A typed image path made absolute: "~" and relative names count from the home folder (the
// program's current folder is wherever it was started from).
QString ExpandImagePath(const QString &Typed);

class TfrmImageOptions : public QWidget {
public:
    explicit TfrmImageOptions(QWidget *parent = nullptr);
    void PrepareInfo();
    void ApplySettings(bool ToForm, bool UseFolderStructure);
    // Checks the page before Next: the name, whether it can be made, the overwrite
    // question, the label, and that the image does not go onto a drive being recovered
    // (SourceProblem answers for a folder). Shows the message and focuses the field.
    bool Validate(const std::function<QString(const QString &Folder)> &SourceProblem);

    QString FileName() const { return FFileName; }
    QString DiscLabel() const;
    TIsoFileSystem FileSystemType() const;
    bool Folders() const;
    bool OverwritePrompted = false;

    QLabel *lblPath = nullptr, *lblLabel = nullptr, *lblFileSystem = nullptr;
    QLineEdit *edPath = nullptr, *edDiscLabel = nullptr, *edUnknownSymbols = nullptr;
    QPushButton *btnPath = nullptr;
    QComboBox *cbFileSystem = nullptr;
    QCheckBox *cbRestoreFolders = nullptr, *cbReplaceSymbols = nullptr;

private:
    void btnPathClick();
    QString FFileName;
};
