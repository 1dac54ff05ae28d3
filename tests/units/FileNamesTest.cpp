// Checking and repairing file names, which may come from a damaged or hostile disk.
#include "_shared_units/units/uFileNames.h"
#include "core/uLanguage.h"
#include "_shared_units/units/uMessages.h"

#include <gtest/gtest.h>

namespace {

QString repeated(const QString &s, int n)
{
    // A thin wrapper over QString::repeated, used to build long names for the cases below.
    return s.repeated(n);
}

TEST(FileNames, ReplaceInvalidFileNameChars)
{
    // Each invalid character, control characters including NUL among them, becomes the
    // replacement. "." and ".." become underscores one per character, while "..." is a valid name
    // and is kept.
    const struct {
        QString name;
        QChar ch;
        QString result;
    } cases[] = {
        {"a*b", u'_', "a_b"},
        {"", u'_', ""},
        {"a\\b/c:d*e?f\"g<h>i|j", u'-', "a-b-c-d-e-f-g-h-i-j"},
        {QString("a") + QChar(1) + "b" + QChar(0) + "c", u'_', "a_b_c"},
        {".", u'_', "_"},
        {"..", u'_', "__"},
        {"...", u'_', "..."},
        {"a/b", u'/', "a_b"},  // a replacement that is itself invalid gives "_"
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceInvalidFileNameChars(c.name, c.ch), c.result) << c.name.toStdString();
}

TEST(FileNames, RemoveInvalidFileNameChars)
{
    const struct {
        QString name;
        QString result;
    } cases[] = {
        {"???", "___"},
        {"a?b", "ab"},
        {"../../etc/passwd", "....etcpasswd"},
        {"/", "_"},
        {"..\\", "__"},  // removing the backslash leaves "..", which must not stay
        {".", "_"},
        {QString("a\nb\tc"), "abc"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveInvalidFileNameChars(c.name), c.result) << c.name.toStdString();
}

TEST(FileNames, OverLongNamesAreCutToWholeCharacters)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, 2 UTF-16 units
    // Names are cut to 255 UTF-8 bytes without splitting a character, and a short extension is
    // kept. For example, 300 "x" plus ".txt" gives 251+4=255 bytes. "é" takes 2 bytes, so 127 of
    // them make 254 bytes, and 128 would make 256. The 4-byte smile fits 63 times (252 bytes), or
    // 62 times plus ".jpg" (252 bytes); 63 with ".jpg" would make 256. A 20-letter "extension" is
    // cut like the rest: 250+1+4=255.
    const struct {
        QString name;
        QString result;
    } cases[] = {
        {repeated("x", 300) + ".txt", repeated("x", 251) + ".txt"},
        {repeated(QString::fromUtf8("é"), 200), repeated(QString::fromUtf8("é"), 127)},
        {repeated(smile, 100), repeated(smile, 63)},
        {repeated(smile, 100) + ".jpg", repeated(smile, 62) + ".jpg"},
        // An "extension" too long to be one is not kept apart.
        {repeated("a", 250) + "." + repeated("b", 20), repeated("a", 250) + "." + repeated("b", 4)},
        {repeated("y", 255), repeated("y", 255)},
    };
    for (const auto &c : cases) {
        const QString r = RemoveInvalidFileNameChars(c.name);
        EXPECT_EQ(r, c.result) << c.name.size();
        EXPECT_TRUE(IsSafeFileName(r)) << c.name.size();
        // Replacing and removing cut long names the same way, and what they give passes
        // IsSafeFileName.
        EXPECT_EQ(ReplaceInvalidFileNameChars(c.name, u'_'), c.result) << c.name.size();
    }
}

TEST(FileNames, IsSafeFileName)
{
    // 255 characters pass and 256 fail. An empty name, "." and ".." are unsafe, while "..." is
    // safe.
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {"report.txt", true}, {"...", true},  {"", false},           {".", false},
        {"..", false},        {"a/b", false}, {"a\\b", false},       {QString("a\tb"), false},
        {"a|b", false},       {repeated("a", 255), true}, {repeated("a", 256), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name.toStdString();
}

TEST(FileNames, InvalidNameMessageListsTheNineCharacters)
{
    // Both the message text and the handler are global state. Both are put back before any check,
    // so a failed expectation cannot leave them changed for later tests.
    const QString saved = e_Message[10];
    e_Message.Set(10, QStringLiteral("A file name cannot contain: %s"));
    TMsgRequest seen;
    const TMsgHandler previous = SetMessageHandler([&](const TMsgRequest &r) {
        seen = r;
        return mbOK;
    });
    ShowInvalidFileNameMessage();
    SetMessageHandler(previous);
    e_Message.Set(10, saved);
    EXPECT_EQ(seen.Text, QStringLiteral("A file name cannot contain: \\ / : * ? \" < > |"));
    EXPECT_EQ(seen.Caption, QStringLiteral("Plendor 4.1"));
    EXPECT_EQ(seen.Icon, TMsgIcon::Warning);
    EXPECT_EQ(seen.Buttons, unsigned(mbOK));
}

}  // namespace
