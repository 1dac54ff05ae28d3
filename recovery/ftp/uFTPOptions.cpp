/*
 * Builds the FTP options page from two form groups, one for the server and one for the proxy,
 * whose texts are set by ChangeLanguage. PrepareInfo sets the texts and then loads the global
 * settings into the widgets. ApplySettings(false) writes the widgets back to the settings, while
 * Values reads the current widgets for the connection, passwords included. cbUseProxyClick and
 * cbPlainClick keep the proxy widgets and the plain-mode warning in step with their boxes. They
 * are called directly after each load because setting a box to the state it already has emits no
 * toggled signal.
 */
#include "recovery/ftp/uFTPOptions.h"

#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFtpTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>


TfrmFTPOptions::TfrmFTPOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPOptions"));
    auto *l = new QVBoxLayout(this);
    gbFTP = new QGroupBox(this);
    auto *f = new QFormLayout(gbFTP);
    edServerName = new QLineEdit(gbFTP);
    edServerName->setObjectName(QStringLiteral("edServerName"));
    edUserName = new QLineEdit(gbFTP);
    edPassword = new QLineEdit(gbFTP);
    edPassword->setEchoMode(QLineEdit::Password);
    edRemoteDir = new QLineEdit(gbFTP);
    cbPassiveMode = new QCheckBox(gbFTP);
    cbRememberPassword = new QCheckBox(gbFTP);
    cbPlain = new QCheckBox(gbFTP);
    lblPlainWarning = new QLabel(gbFTP);
    lblPlainWarning->setWordWrap(true);
    lblPlainWarning->setStyleSheet(QStringLiteral("color: #b00000"));
    // The page's height is the wizard's: room for two wrapped lines is kept.
    lblPlainWarning->setMinimumHeight(2 * lblPlainWarning->fontMetrics().lineSpacing() + 4);
    f->addRow(lblServerName = new QLabel(gbFTP), edServerName);
    // The empty label keeps the check box in the field column, lined up under the edits.
    f->addRow(QString(), cbPassiveMode);
    f->addRow(lblUserName = new QLabel(gbFTP), edUserName);
    f->addRow(lblPassword = new QLabel(gbFTP), edPassword);
    f->addRow(QString(), cbRememberPassword);
    f->addRow(lblRemoteDir = new QLabel(gbFTP), edRemoteDir);
    f->addRow(QString(), cbPlain);
    f->addRow(QString(), lblPlainWarning);
    l->addWidget(gbFTP);
    gbProxy = new QGroupBox(this);
    auto *p = new QFormLayout(gbProxy);
    cbUseProxy = new QCheckBox(gbProxy);
    cbProxyType = new QComboBox(gbProxy);
    // Index 0 is SOCKS5 and index 1 is HTTP CONNECT; ApplySettings stores and restores the type by
    // this index.
    cbProxyType->addItems({QStringLiteral("SOCKS5"), QStringLiteral("HTTP CONNECT")});
    edProxyServerName = new QLineEdit(gbProxy);
    edProxyUserName = new QLineEdit(gbProxy);
    edProxyPassword = new QLineEdit(gbProxy);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    cbProxyRememberPassword = new QCheckBox(gbProxy);
    p->addRow(cbUseProxy, cbProxyType);
    p->addRow(lblProxyServerName = new QLabel(gbProxy), edProxyServerName);
    p->addRow(lblProxyUserName = new QLabel(gbProxy), edProxyUserName);
    p->addRow(lblProxyPassword = new QLabel(gbProxy), edProxyPassword);
    p->addRow(QString(), cbProxyRememberPassword);
    l->addWidget(gbProxy);
    l->addStretch(1);
    connect(cbUseProxy, &QCheckBox::toggled, this, [this] { cbUseProxyClick(); });
    connect(cbPlain, &QCheckBox::toggled, this, [this] { cbPlainClick(); });
    // Passive mode is the default until settings are loaded.
    cbPassiveMode->setChecked(true);
    // Both handlers run once here so the starting enabled and visible states match the unchecked
    // boxes, which emit no toggled signal.
    cbUseProxyClick();
    cbPlainClick();
}

void TfrmFTPOptions::ChangeLanguage()
{
    // The spaces pad the title away from the group frame.
    gbFTP->setTitle(QLatin1Char(' ') + TextOr(MasterFTPOptions[2], "FTP server") + QLatin1Char(' '));
    lblServerName->setText(TextOr(MasterFTPOptions[3], "Server [:port]"));
    cbPassiveMode->setText(TextOr(MasterFTPOptions[4], "Passive mode"));
    lblUserName->setText(TextOr(MasterFTPOptions[5], "User name:"));
    lblPassword->setText(TextOr(MasterFTPOptions[6], "Password:"));
    cbRememberPassword->setText(TextOr(MasterFTPOptions[7], "Remember password"));
    lblRemoteDir->setText(TextOr(MasterFTPOptions[8], "Remote folder:"));
    gbProxy->setTitle(QLatin1Char(' ') + TextOr(MasterFTPOptions[9], "Proxy") + QLatin1Char(' '));
    cbUseProxy->setText(TextOr(MasterFTPOptions[10], "Use a proxy"));
    // The proxy labels reuse the server texts, so one translation covers both groups.
    lblProxyServerName->setText(TextOr(MasterFTPOptions[3], "Server [:port]"));
    lblProxyUserName->setText(TextOr(MasterFTPOptions[5], "User name:"));
    lblProxyPassword->setText(TextOr(MasterFTPOptions[6], "Password:"));
    cbProxyRememberPassword->setText(TextOr(MasterFTPOptions[7], "Remember password"));
    cbPlain->setText(FtpPlainChoice());
    lblPlainWarning->setText(FtpPlainWarning());
}

void TfrmFTPOptions::PrepareInfo()
{
    ChangeLanguage();
    ApplySettings(true);
}

void TfrmFTPOptions::ApplySettings(bool ToForm)
{
    if (ToForm) {
        edServerName->setText(Master_FTP_ServerName);
        edUserName->setText(Master_FTP_UserName);
        edPassword->setText(Master_FTP_Password);
        cbRememberPassword->setChecked(Master_FTP_RememberPassword);
        edRemoteDir->setText(Master_FTP_RemoteDir);
        cbPassiveMode->setChecked(Master_FTP_PassiveMode);
        cbPlain->setChecked(Master_FTP_Plain);
        cbUseProxy->setChecked(Master_FTP_Proxy_Use);
        // Only a stored 1 selects HTTP CONNECT; any other value, e.g. 2, falls back to index 0,
        // SOCKS5.
        cbProxyType->setCurrentIndex(Master_FTP_Proxy_Type == 1 ? 1 : 0);
        edProxyServerName->setText(Master_FTP_Proxy_ServerName);
        edProxyUserName->setText(Master_FTP_Proxy_UserName);
        edProxyPassword->setText(Master_FTP_Proxy_Password);
        cbProxyRememberPassword->setChecked(Master_FTP_Proxy_RememberPassword);
        // setChecked with an unchanged state emits no toggled, so the dependent widgets are
        // refreshed explicitly.
        cbUseProxyClick();
        cbPlainClick();
        return;
    }
    // From here on the direction is form to settings.
    Master_FTP_ServerName = edServerName->text();
    Master_FTP_UserName = edUserName->text();
    Master_FTP_RemoteDir = edRemoteDir->text();
    Master_FTP_Proxy_ServerName = edProxyServerName->text();
    Master_FTP_Proxy_UserName = edProxyUserName->text();
    // A password not to be remembered leaves the settings (the secret store) but stays in the
    // edit for this run of the wizard.
    Master_FTP_Password = cbRememberPassword->isChecked() ? edPassword->text() : QString();
    Master_FTP_RememberPassword = cbRememberPassword->isChecked();
    Master_FTP_PassiveMode = cbPassiveMode->isChecked();
    Master_FTP_Plain = cbPlain->isChecked();
    Master_FTP_Proxy_Use = cbUseProxy->isChecked();
    Master_FTP_Proxy_Type = cbProxyType->currentIndex();
    // The proxy password follows the same rule: it is saved only while its remember box is
    // checked.
    Master_FTP_Proxy_Password = cbProxyRememberPassword->isChecked() ? edProxyPassword->text() : QString();
    Master_FTP_Proxy_RememberPassword = cbProxyRememberPassword->isChecked();
}

void TfrmFTPOptions::ShowInfo() { edServerName->setFocus(); }

TFtpFormValues TfrmFTPOptions::Values() const
{
    TFtpFormValues v;
    v.ServerName = edServerName->text();
    v.UserName = edUserName->text();
    // The edit's password is returned even when it is not remembered, so this run still connects
    // with it.
    v.Password = edPassword->text();
    v.RemoteDir = edRemoteDir->text();
    v.PassiveMode = cbPassiveMode->isChecked();
    v.Plain = cbPlain->isChecked();
    v.UseProxy = cbUseProxy->isChecked();
    v.ProxyType = cbProxyType->currentIndex();
    v.ProxyServerName = edProxyServerName->text();
    v.ProxyUserName = edProxyUserName->text();
    v.ProxyPassword = edProxyPassword->text();
    return v;
}

void TfrmFTPOptions::cbUseProxyClick()
{
    const bool on = cbUseProxy->isChecked();
    // The proxy type and every proxy field are switched together; cbUseProxy itself stays enabled
    // so the group can be turned back on.
    for (QWidget *w : std::initializer_list<QWidget *>{cbProxyType, lblProxyServerName, edProxyServerName,
                                                       lblProxyUserName, edProxyUserName, lblProxyPassword,
                                                       edProxyPassword, cbProxyRememberPassword})
        w->setEnabled(on);
}

// The warning shows only while plain mode is checked, and the height reserved in the constructor
// leaves room for it.
void TfrmFTPOptions::cbPlainClick() { lblPlainWarning->setVisible(cbPlain->isChecked()); }
