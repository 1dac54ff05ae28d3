#pragma once
// The texts of the FTP pages: the language file's entry, or the English text when the
// language holds none; "%s" and "%d" filled in order from Args in one pass.
#include "recovery/ftp/uFtpConnection.h"

#include <QString>
#include <QStringList>

QString FtpClientText(int Index, const QStringList &Args = {});
QString FtpFill(const QString &Text, const QStringList &Args);
// The warning shown in the options page and written to the log for plain FTP.
QString FtpPlainWarning();
// The options page's choice of a connection without encryption.
QString FtpPlainChoice();
// A log line for a failure: Text (a sentence of its own), then the reason as a sentence
// too; when the server refused encryption, how to connect anyway.
QString FtpErrorLine(const QString &Text, const TFtpResult &Result);
