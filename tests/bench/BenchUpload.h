#pragma once
// plendor-bench's upload into a local test server (tests/recovery/ftp/FtpTestServer.h).
#include "tests/recovery/ftp/FtpTestServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plendor::test {

// The tool's arguments to upload Image into the root of Server; the server's account is set
// for the run to log in with (FTP_USER, FTP_PASSWORD).
inline QStringList UploadArgs(const QString &Image, const TFtpTestServer &Server)
{
    qputenv("FTP_USER", "user");
    qputenv("FTP_PASSWORD", "secret");
    return {QStringLiteral("upload"), Image, QStringLiteral("ftp://127.0.0.1:%1/").arg(Server.Port())};
}

}  // namespace plendor::test
