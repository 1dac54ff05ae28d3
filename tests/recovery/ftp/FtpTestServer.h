/*
 * Starts a python FTP server script as a child process for one test and gives the test a
 * connection to it. The constructor builds the command line by mode. For Tls it adds a freshly
 * made certificate and key, and for Hostile it adds a JSON script file. It then waits for the
 * first output line and reads the port from a "PORT n" line. Sessions later drains further output
 * lines into a kept list. Connection pairs fixed credentials with that port and the mode's
 * security, and the destructor stops the process.
 */
#pragma once
// A local FTP server for one test: pyftpdlib on 127.0.0.1 with a port the system picks and a
// temporary home, plain, behind TLS with a certificate made by openssl for the test, or
// "hostile" with scripted listings (ftpserver.py beside this file).
#include "recovery/ftp/uFtpConnection.h"

#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

class TFtpTestServer {
public:
    enum Mode { Plain, Tls, Hostile };

    explicit TFtpTestServer(Mode m, const QJsonObject &Script = {}) : FMode(m)
    {
        QDir().mkpath(Home());
        // The mode word and the home folder are always the first two arguments; Tls appends the
        // certificate and then the key, and Hostile appends the script path.
        QStringList args{ScriptPath(), m == Plain ? "plain" : m == Tls ? "tls" : "hostile", Home()};
        if (m == Tls) {
            const QString cert = FDir.filePath("cert.pem"), key = FDir.filePath("key.pem");
            QProcess openssl;
            openssl.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            openssl.setStandardErrorFile(QProcess::nullDevice());
            // The certificate is generated per server, with a wait of up to 30 seconds; standard
            // output is forwarded and error output discarded.
            openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                          "/CN=localhost", "-keyout", key, "-out", cert});
            openssl.waitForFinished(30000);
            args << cert << key;
        }
        if (m == Hostile) {
            const QString path = FDir.filePath("script.json");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QJsonDocument(Script).toJson());
            f.close();
            args << path;
        }
        FProcess.start("/usr/bin/python3", args);
        FProcess.waitForStarted(plendor::test::WaitBoundMs());
        const QDeadlineTimer started(plendor::test::WaitBoundMs());
        // Reads in 100 ms slices until a whole line is there, the bound expires or the process has
        // stopped running.
        while (!FProcess.canReadLine() && !started.hasExpired() && FProcess.state() == QProcess::Running)
            FProcess.waitForReadyRead(100);
        const QByteArray line = FProcess.readLine().trimmed();
        // Only a line such as "PORT 40123" sets the port, to 40123 here; any other first line, or
        // none, leaves FPort at 0.
        if (line.startsWith("PORT "))
            FPort = line.mid(5).toInt();
    }
    ~TFtpTestServer()
    {
        FProcess.closeWriteChannel();
        // The write channel to the process is closed first; if the process has not ended within 3
        // seconds it is killed, and then awaited again.
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
        FProcess.waitForFinished(3000);
    }

    int Port() const { return FPort; }
    // The session lines printed so far ("LOGIN user", "DISCONNECT"), waiting for Last to be
    // among them (the bound only ends a hang).
    QStringList Sessions(const QString &Last)
    {
        const QDeadlineTimer deadline(plendor::test::WaitBoundMs());
        while (!deadline.hasExpired()) {
            // Lines pile up in FSessions across calls, so lines read by an earlier call stay in
            // the returned list.
            while (FProcess.canReadLine())
                FSessions << QString::fromUtf8(FProcess.readLine().trimmed());
            if (FSessions.contains(Last))
                break;
            FProcess.waitForReadyRead(100);
        }
        return FSessions;
    }
    QString Home() const { return FDir.filePath("home"); }
    QString HomePath(const QString &Relative) const { return Home() + '/' + Relative; }

    TFtpConnection Connection() const
    {
        TFtpConnection c;
        c.Host = "127.0.0.1";
        c.Port = FPort;
        c.UserName = "user";
        c.Password = "secret";
        c.Security = FMode == Tls ? TFtpSecurity::Tls : TFtpSecurity::Plain;
        // Connection gives every test the same user, password and 10-second timeout; only the port
        // and security vary.
        c.TimeoutSeconds = 10;

        return c;
    }

    static QString ScriptPath()
    {
        return plendor::test::sourcePath(QStringLiteral("tests/recovery/ftp/ftpserver.py"));
    }

private:
    Mode FMode;
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
    QStringList FSessions;
};
