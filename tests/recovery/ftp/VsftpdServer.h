#pragma once
// vsftpd, the server many users run, started for one test on 127.0.0.1: explicit TLS with a
// certificate made by openssl for the test, logins and every data connection encrypted
// (forced by the server), anonymous upload into a folder of a temporary root. vsftpd chroots
// and drops to its own user, so it needs root (as CI runs the tests); Unavailable() says why
// it cannot run.
#include "recovery/ftp/uFtpConnection.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

class TVsftpdServer {
public:
    static constexpr const char *kBinary = "/usr/sbin/vsftpd";

    TVsftpdServer()
    {
        if (!QFileInfo(kBinary).isExecutable()) {
            FWhy = "vsftpd is not installed (scripts/setup installs it)";
            return;
        }
        if (::geteuid() != 0) {
            FWhy = "vsftpd chroots and drops to the ftp user, which needs root (CI runs the tests as root)";
            return;
        }
        const passwd *user = ::getpwnam("ftp");
        if (!user) {
            FWhy = "there is no user \"ftp\" for vsftpd's anonymous logins (Debian's package makes it)";
            return;
        }
        // The root stays the server's; the upload folder belongs to the anonymous user.
        QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(Root() + "/upload");
        QDir().mkpath(FDir.filePath("empty"));
        if (::chown(QFile::encodeName(Root() + "/upload").constData(), user->pw_uid, user->pw_gid) != 0) {
            FWhy = "the upload folder could not be given to the ftp user";
            return;
        }
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=plendor-test", "-keyout", FDir.filePath("key.pem"), "-out", CertificatePath()});
        if (!openssl.waitForFinished(plendor::test::WaitBoundMs()) || openssl.exitCode() != 0) {
            FWhy = "openssl could not make the test's certificate";
            FFailed = true;
            return;
        }
        // A port the system picked a moment ago; another process may take it meanwhile, so a
        // start that ends at once is tried again on another one.
        for (int attempt = 0; attempt < 3 && FPort == 0; ++attempt)
            Start();
    }
    ~TVsftpdServer()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(plendor::test::WaitBoundMs()))
                FProcess.kill();
            FProcess.waitForFinished(plendor::test::WaitBoundMs());
        }
    }

    // Why the server does not run; empty when it does.
    QString Unavailable() const { return FPort ? QString() : FWhy; }
    // It could run here (installed, root) but did not start: a failure, not a skip.
    bool Failed() const { return FPort == 0 && FFailed; }
    int Port() const { return FPort; }
    // What the anonymous user sees as "/".
    QString Root() const { return FDir.filePath("root"); }
    QString CertificatePath() const { return FDir.filePath("cert.pem"); }
    // The certificate's SHA-256 fingerprint as openssl prints it ("AB:CD:...").
    QString Fingerprint() const
    {
        QProcess p;
        p.start("openssl", {"x509", "-noout", "-fingerprint", "-sha256", "-in", CertificatePath()});
        p.waitForFinished(plendor::test::WaitBoundMs());
        const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        return out.section(QLatin1Char('='), 1).trimmed();
    }
    // The server's protocol log: every command and answer.
    QByteArray Log() const
    {
        QFile f(FDir.filePath("vsftpd.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    void Start()
    {
        int port = 0;
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                FWhy = "no free port on 127.0.0.1";
                return;
            }
            port = probe.serverPort();
        }
        const QString config = FDir.filePath("vsftpd.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            FWhy = "the configuration could not be written";
            return;
        }
        const QStringList lines = {
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=" + QString::number(port),
            "background=NO",
            // Anonymous logins only, writing into /upload of the temporary root.
            "anonymous_enable=YES", "local_enable=NO", "no_anon_password=YES", "write_enable=YES",
            "anon_root=" + Root(), "anon_upload_enable=YES", "anon_mkdir_write_enable=YES",
            "anon_other_write_enable=YES", "anon_umask=022", "secure_chroot_dir=" + FDir.filePath("empty"),
            // Explicit TLS, required for the login and for every data connection.
            "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES",
            "rsa_cert_file=" + CertificatePath(), "rsa_private_key_file=" + FDir.filePath("key.pem"),
            "utf8_filesystem=YES", "pasv_enable=YES", "pasv_address=127.0.0.1",
            "vsftpd_log_file=" + FDir.filePath("vsftpd.log"), "log_ftp_protocol=YES", "xferlog_enable=YES"};
        f.write(lines.join('\n').toUtf8() + '\n');
        f.close();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(kBinary, {config});
        if (!FProcess.waitForStarted(plendor::test::WaitBoundMs())) {
            FWhy = "vsftpd did not start: " + FProcess.errorString();
            return;
        }
        // Ready when it greets a connection.
        bool greeted = false;
        plendor::test::WaitUntil([&] {
            if (FProcess.state() == QProcess::NotRunning)
                return true;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            greeted = s.waitForConnected(1000) && s.waitForReadyRead(5000) && s.readAll().startsWith("220");
            return greeted;
        });
        if (greeted) {
            FPort = port;
            return;
        }
        FWhy = FProcess.state() == QProcess::NotRunning
                   ? QStringLiteral("vsftpd ended at once with exit code %1 (%2); its configuration: %3")
                         .arg(FProcess.exitCode())
                         .arg(QString::fromLocal8Bit(FProcess.readAll()).trimmed(), config)
                   : QStringLiteral("vsftpd never greeted on port %1").arg(port);
        FFailed = true;
        FProcess.kill();
        FProcess.waitForFinished(plendor::test::WaitBoundMs());
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
    QString FWhy;
    bool FFailed = false;
};
