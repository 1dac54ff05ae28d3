// Page 20: the server text parsed into host and port, the page's values turned into a
// connection, and remembered passwords kept out of Settings.ini.
#include "core/uSecretStore.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFTPOptions.h"
#include "recovery/ftp/uFtpNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FtpOptions, ServerTextParsesToHostAndPort)
{
    // When Ok is false, Host and Port are not compared; the case only requires a non-empty Error.
    struct Case {
        const char *Text;
        int DefaultPort;
        bool Ok;
        const char *Host;
        int Port;
    } cases[] = {
        {"host", 21, true, "host", 21},
        {"  host:2121 ", 21, true, "host", 2121},
        {"[::1]:21", 21, true, "::1", 21},
        {"[::1]", 990, true, "::1", 990},
        {"::1", 21, true, "::1", 21},
        {"fe80::1:2121", 21, true, "fe80::1:2121", 21},  // a bare IPv6 address keeps every group
        {"host:abc", 21, false, "", 0},
        {"host:0", 21, false, "", 0},
        {"host:65535", 21, true, "host", 65535},
        {"host:65536", 21, false, "", 0},
        {"host:", 21, false, "", 0},
        {"host: 21", 21, false, "", 0},
        {"", 21, false, "", 0},
        {"   ", 21, false, "", 0},
        {"[::1", 21, false, "", 0},
        {"[::1]x", 21, false, "", 0},
        {"user@host", 21, false, "", 0},
        {"host/dir", 21, false, "", 0},
        {"ho st", 21, false, "", 0},
        {"proxy", 0, false, "", 0},  // a proxy needs its port
        {"proxy:1080", 0, true, "proxy", 1080},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Text);
        // DefaultPort is used when the text names no port, so "[::1]" with 990 gives port 990,
        // while a default of 0 makes the bare "proxy" fail.
        const THostPort r = ParseHostPort(QString::fromUtf8(k.Text), k.DefaultPort);
        EXPECT_EQ(r.Ok, k.Ok);
        if (k.Ok) {
            EXPECT_EQ(r.Host, k.Host);
            EXPECT_EQ(r.Port, k.Port);
        } else {
            EXPECT_FALSE(r.Error.isEmpty());
        }
    }
}

class FtpOptionsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are pointed into the temporary folder before the defaults are reset, so
        // SaveSettings writes the very file SettingsText reads.
        SetSecretStoreMemoryOnly(true);
        ASSERT_TRUE(FDir.isValid());
        SetSettingsFileName(FDir.filePath("Settings.ini"));
        ResetSettingsToDefaults();
    }
    void TearDown() override
    {
        // Clearing the file name and resetting again leaves the defaults for later tests.
        SetSettingsFileName({});
        ResetSettingsToDefaults();
    }
    QByteArray SettingsText() const
    {
        QFile f(FDir.filePath("Settings.ini"));
        // If no file was written, this returns an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir FDir;
};

TEST_F(FtpOptionsPage, ValuesMakeTheConnectionAndRememberedPasswordsStayOutOfTheFile)
{
    TfrmFTPOptions page;
    page.PrepareInfo();
    EXPECT_TRUE(page.cbPassiveMode->isChecked());
    EXPECT_FALSE(page.cbPlain->isChecked());  // encrypted unless chosen otherwise
    page.edServerName->setText("[::1]:2121");
    page.edUserName->setText("alice");
    page.edPassword->setText("pw-ftp-7731");
    page.cbRememberPassword->setChecked(true);
    page.edRemoteDir->setText("/in");
    page.cbPassiveMode->setChecked(false);
    page.cbUseProxy->setChecked(true);
    // Proxy type index 1 is the one the connection reports as HttpConnect.
    page.cbProxyType->setCurrentIndex(1);
    page.edProxyServerName->setText("proxy:3128");
    page.edProxyUserName->setText("bob");
    page.edProxyPassword->setText("pw-proxy-9904");
    // Only the FTP password is remembered; after the reload, that one returns and the proxy
    // password comes back empty.
    page.cbProxyRememberPassword->setChecked(false);

    TFtpConnection c;
    QString error;
    // The bracketed server text yields host ::1 and port 2121, as in the parsing cases.
    ASSERT_TRUE(MakeFtpConnection(page.Values(), c, error)) << error.toStdString();
    EXPECT_EQ(c.Host, "::1");
    EXPECT_EQ(c.Port, 2121);
    EXPECT_EQ(c.UserName, "alice");
    EXPECT_EQ(c.Password, "pw-ftp-7731");
    EXPECT_FALSE(c.PassiveMode);
    // Leaving cbPlain unchecked gives TLS security.
    EXPECT_EQ(c.Security, TFtpSecurity::Tls);
    EXPECT_EQ(c.ProxyType, TFtpProxyType::HttpConnect);
    EXPECT_EQ(c.ProxyHost, "proxy");
    EXPECT_EQ(c.ProxyPort, 3128);
    EXPECT_EQ(c.ProxyPassword, "pw-proxy-9904");

    // After applying and saving, the file must hold the user name but neither password text.
    page.ApplySettings(false);
    ASSERT_TRUE(SaveSettings());
    const QByteArray text = SettingsText();
    EXPECT_TRUE(text.contains("alice"));
    EXPECT_FALSE(text.contains("pw-ftp-7731"));
    EXPECT_FALSE(text.contains("pw-proxy-9904"));

    // Read back: the remembered password returns from the store, the other one is gone.
    ResetSettingsToDefaults();
    // Settings are reset and then loaded from the file, so the new page shows only what the file
    // and secret store held.
    ASSERT_TRUE(LoadSettings());
    TfrmFTPOptions again;
    again.PrepareInfo();
    EXPECT_EQ(again.edServerName->text(), "[::1]:2121");
    EXPECT_EQ(again.edPassword->text(), "pw-ftp-7731");
    EXPECT_TRUE(again.edProxyPassword->text().isEmpty());
    EXPECT_FALSE(again.cbPassiveMode->isChecked());

    // A proxy text without a port is refused with a message.
    again.edProxyServerName->setText("proxy");
    // Without a port, the proxy text is refused, and the error text must explain why.
    EXPECT_FALSE(MakeFtpConnection(again.Values(), c, error));
    EXPECT_FALSE(error.isEmpty());
}
