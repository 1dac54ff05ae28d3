#pragma once
// Page 20 of the recovery wizard: the FTP server, the account, the folder to start in,
// passive mode, encryption, and an optional proxy (SOCKS5 or HTTP CONNECT).
#include "recovery/ftp/uFtpSession.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TfrmFTPOptions : public QWidget {
public:
    explicit TfrmFTPOptions(QWidget *parent = nullptr);
    void PrepareInfo();
    void ApplySettings(bool ToForm);
    void ShowInfo();
    TFtpFormValues Values() const;

    QGroupBox *gbFTP = nullptr, *gbProxy = nullptr;
    QLabel *lblServerName = nullptr, *lblUserName = nullptr, *lblPassword = nullptr, *lblRemoteDir = nullptr,
           *lblPlainWarning = nullptr, *lblProxyServerName = nullptr, *lblProxyUserName = nullptr,
           *lblProxyPassword = nullptr;
    QLineEdit *edServerName = nullptr, *edUserName = nullptr, *edPassword = nullptr, *edRemoteDir = nullptr,
              *edProxyServerName = nullptr, *edProxyUserName = nullptr, *edProxyPassword = nullptr;
    QCheckBox *cbPassiveMode = nullptr, *cbRememberPassword = nullptr, *cbPlain = nullptr, *cbUseProxy = nullptr,
              *cbProxyRememberPassword = nullptr;
    QComboBox *cbProxyType = nullptr;

private:
    void ChangeLanguage();
    void cbUseProxyClick();
    void cbPlainClick();
};
