#pragma once
// What the browser and the upload page share about a connection: the settings of the options
// page turned into a checked connection, and logging in with the trust decision for a server
// whose certificate no authority vouches for.
#include "recovery/ftp/uFtpConnection.h"

#include <QString>

struct TFtpFormValues {
    QString ServerName, UserName, Password, RemoteDir;
    bool PassiveMode = true, Plain = false;
    bool UseProxy = false;
    int ProxyType = 0;
    QString ProxyServerName, ProxyUserName, ProxyPassword;
};

// The connection, or an error message when the server or proxy text is refused.
bool MakeFtpConnection(const TFtpFormValues &Values, TFtpConnection &Connection, QString &Error);

// The pin kept for host:port, or empty.
QString FtpPinFor(const QString &Host, int Port);
void SetFtpPin(const QString &Host, int Port, const QString &Pin);

// Opens the connection. A certificate that cannot be checked leads to the question whether
// to trust the server's key (its fingerprint shown, through AskUser); on Yes the key is
// pinned for the host and the login tried again.
TFtpResult OpenTrusted(TFtpClient &Client);
