#pragma once
// The password of a protected document: the small dialog that asks for it, and the last
// password entered for each kind of document. The passwords live in memory only, until the
// program ends: they are never written to the settings, a log or a message.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TfPreviewPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfPreviewPasswordDialog(QWidget *parent = nullptr);

    // Dialog caption, prompt and the two buttons' captions.
    void SetLanguage(const QString &lngPasswordProtectedCaption, const QString &lngPleaseEnterPassword,
                     const QString &lngOk, const QString &lngCancel);

    QString Password() const;

    QLabel *lblCaption;
    QLineEdit *edPassword;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void edPasswordChange();
};

// The kinds of document whose frames ask for a password.
enum class TPasswordKind { PDF, Spreadsheet, Archive };

class TPreviewPasswords {
public:
    // The last password entered for the kind; empty when none was.
    QString Get(TPasswordKind kind) const;
    void Set(TPasswordKind kind, const QString &password);

private:
    QString FPasswords[3];
};

extern TPreviewPasswords PreviewPasswords;

// Asks for the password of a protected document of the kind in the dialog, modal over
// owner, with the texts of the interface language. OK keeps the password for the kind and
// returns true; Cancel keeps the one kept before and returns false.
bool AskPreviewPassword(QWidget *owner, TPasswordKind kind);
