// Flags of the known languages: the system collection's picture where it is installed, our
// own of the same size where it is not, none for a row without a flag.
#include "_shared_units/units/widgets/uLanguageFlags.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LanguageFlags : public ::testing::Test {
protected:
    void TearDown() override { SetLanguageFlagsFolder(QString()); }
};

TEST_F(LanguageFlags, EveryKnownLanguageHasAFlagOfMenuSize)
{
    QTemporaryDir empty;
    // A file of the collection's name that is no picture gives our own flag too.
    QFile broken(empty.filePath(QStringLiteral("de.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const QString system = LanguageFlagsFolder();
    const struct {
        const char *What;
        QString Folder;
    } folders[] = {{"the system's collection", system}, {"no collection", empty.path()}};
    for (const auto &f : folders) {
        SCOPED_TRACE(f.What);
        if (f.Folder == system && !QDir(system).exists())
            continue;  // the flag package is not installed here
        SetLanguageFlagsFolder(f.Folder == system ? QString() : f.Folder);
        for (int row = 0; row < 11; ++row) {
            const QIcon flag = LanguageFlag(row);
            ASSERT_FALSE(flag.isNull()) << "row " << row;
            const QSize size = flag.availableSizes().value(0);
            EXPECT_EQ(size, QSize(16, 11)) << "row " << row;
        }
    }
    EXPECT_TRUE(LanguageFlag(-1).isNull());
    EXPECT_TRUE(LanguageFlag(11).isNull());
}

TEST_F(LanguageFlags, TheSystemCollectionHoldsEveryFlagWeName)
{
    if (!QDir(LanguageFlagsFolder()).exists())
        GTEST_SKIP() << "the flag package is not installed";
    // The collection's picture is shown, not our own: they differ in their pixels.
    QTemporaryDir empty;
    for (int row = 0; row < 11; ++row) {
        SetLanguageFlagsFolder(QString());
        const QImage shown = LanguageFlag(row).pixmap(16, 11).toImage();
        SetLanguageFlagsFolder(empty.path());
        const QImage ours = LanguageFlag(row).pixmap(16, 11).toImage();
        EXPECT_NE(shown.convertToFormat(QImage::Format_RGB32), ours.convertToFormat(QImage::Format_RGB32)) << "row " << row;
    }
}

}  // namespace
