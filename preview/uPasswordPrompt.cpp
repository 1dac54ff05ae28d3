/*
 * Builds the modal dialog that asks for a document's password and keeps the last accepted password
 * for each kind in the global PreviewPasswords. AskPreviewPassword creates the dialog on the
 * stack, gives it the interface-language texts and runs it modally. Only an accepted, non-empty
 * entry overwrites the stored password for that kind.
 */
#include "preview/uPasswordPrompt.h"

#include "core/uLanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPreviewPasswords PreviewPasswords;

TfPreviewPasswordDialog::TfPreviewPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPreviewPasswordDialog"));
    setWindowTitle(QStringLiteral("File is password protected"));
    // Clears the context-help hint, so the title bar shows no help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblCaption = new QLabel(QStringLiteral("Please enter the password to open the file:"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setWordWrap(true);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    // The buddy lets a mnemonic in the label's text, if it has one, move focus to the password
    // field.
    lblCaption->setBuddy(edPassword);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // OK starts disabled, and edPasswordChange enables it only while the field holds text. As the
    // default button, it is the one Enter presses.
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(edPassword);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(334, 126);

    connect(edPassword, &QLineEdit::textChanged, this, [this] { edPasswordChange(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edPassword->setFocus();
}

void TfPreviewPasswordDialog::SetLanguage(const QString &lngPasswordProtectedCaption,
                                          const QString &lngPleaseEnterPassword, const QString &lngOk,
                                          const QString &lngCancel)
{
    setWindowTitle(lngPasswordProtectedCaption);
    lblCaption->setText(lngPleaseEnterPassword);
    btnOk->setText(lngOk);
    btnCancel->setText(lngCancel);
}

QString TfPreviewPasswordDialog::Password() const
{
    return edPassword->text();
}

void TfPreviewPasswordDialog::edPasswordChange()
{
    btnOk->setEnabled(!edPassword->text().isEmpty());
}

QString TPreviewPasswords::Get(TPasswordKind kind) const
{
    // The enum's three values, 0 to 2 in declaration order, index the three slots. A slot never
    // set holds an empty QString.
    return FPasswords[int(kind)];
}

void TPreviewPasswords::Set(TPasswordKind kind, const QString &password)
{
    FPasswords[int(kind)] = password;
}

bool AskPreviewPassword(QWidget *owner, TPasswordKind kind)
{
    TfPreviewPasswordDialog dialog(owner);
    dialog.SetLanguage(s_PreviewMain[35], s_PreviewMain[36], e_Controls[0], e_Controls[1]);
    // Cancel, closing the dialog, or an empty entry all leave the stored password for the kind
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.Password().isEmpty())
        return false;
    PreviewPasswords.Set(kind, dialog.Password());
    return true;
}
