// The ISO image from the main window of a FAT32 volume whose long names hold "/" and "\"
// (tests/support/SlashNamesVolume.h), "Replace characters" unticked: each such name, a "/" as
// a backslash, is asked about in the Rename question as one name, never split at its "/";
// the user types a name for each, every file goes into the image under the names typed, and
// the write page's log names each as the folder output's finish page does.
#include "WizardDriver.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/widgets/uRename.h"
#include "tests/support/SlashNamesVolume.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace plendor::test;

class SlashNamesWindow : public IsoWizardWindowFixture {};

// What the user types for a name the question shows: each refused character as "+".
QString Typed(QString Name)
{
    for (QChar &c : Name)
        if (IsRefusedFileNameChar(c))
            c = u'+';
    return Name;
}

}  // namespace

TEST_F(SlashNamesWindow, EachNameIsAskedWholeAndTheLogSaysTheNamesGivenInTheQuestion)
{
    if (!HaveTools({QStringLiteral("xorriso")}))
        GTEST_SKIP() << "xorriso is not installed";
    const QString image = dir.filePath(QStringLiteral("slash.img"));
    if (const QString why = MakeSlashNamesVolume(image); !why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(MountAndChooseRoot(image));

    // The box unticked and the program's rename dialog, for this test only.
    QStringList asked;
    const TRenameQuestion dialog(w.get(), [&](TfRename &question) {
        const QString old = question.edOldFileName->text();
        asked << old;
        if (asked.size() == 1)
            Picture(&question, "slash-names-rename-question.png");
        question.edNewFileName->setText(Typed(old));
        question.btnRename->click();
    });
    QStringList log;
    bool finalSuccess = false;
    ASSERT_NO_FATAL_FAILURE(WriteImage("slash-names-iso-log.png", log, finalSuccess));
    EXPECT_TRUE(finalSuccess) << log.join(u'\n').toStdString();

    // Every live name holding a refused character asked once, whole; each file in the image
    // below the names typed, with its bytes.
    const std::map<QString, long long> view = IsoView(Master_ISO_File, QStringLiteral("any"), dir.filePath(QStringLiteral("view")));
    QStringList expectedAsked;
    for (const TSlashFile &f : SlashNamesLayout()) {
        if (f.Deleted)
            continue;
        QStringList typed;
        for (const QString &name : f.Path) {
            typed << Typed(name);
            if (Typed(name) != name && !expectedAsked.contains(name))
                expectedAsked << name;
        }
        const QString tail = QLatin1Char('/') + typed.join(u'/');
        QString inImage;
        for (const auto &[path, time] : view)
            if (path.endsWith(tail))
                inImage = path;
        ASSERT_FALSE(inImage.isEmpty()) << tail.toStdString();
        EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("view/")) + inImage), f.Data) << tail.toStdString();
    }
    for (const QString &name : expectedAsked)
        EXPECT_EQ(asked.count(name), 1) << name.toStdString() << "\n" << asked.join(u'\n').toStdString();

    // The log names each, as found, with the name typed and why.
    for (const QString &name : expectedAsked) {
        const QStringList lines =
            log.filter(QStringLiteral("\"%1\" is written as \"").arg(EscapedName(name)))
                .filter(QStringLiteral("/%1\": the name given in answer to a question.").arg(Typed(name)));
        EXPECT_EQ(lines.size(), 1) << name.toStdString() << "\n" << log.join(u'\n').toStdString();
    }
}
