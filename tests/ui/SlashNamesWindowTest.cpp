// The ISO image from the main window of a FAT32 volume whose long names hold "/" and "\"
// (tests/support/SlashNamesVolume.h), "Replace characters" unticked: each such name, a "/" as
// a backslash, is asked about in the Rename question as one name, never split at its "/";
// the user types a name for each, every file goes into the image under the names typed, and
// the write page's log names each as the folder output's finish page does.
#include "WizardDriver.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/widgets/uRename.h"
#include "tests/support/SlashNamesVolume.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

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
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    w->tvFolders->setCurrentIndex(root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    questions.clear();

    // The box unticked and the program's rename dialog, for this test only.
    struct TUserRename {
        explicit TUserRename(QWidget *Owner)
        {
            Master_Recovery_CanReplaceSymbols = false;
            fRename = new TfRename(Owner);
        }
        ~TUserRename()
        {
            delete fRename;
            fRename = nullptr;
            Master_Recovery_CanReplaceSymbols = true;
        }
    } dialog(w.get());
    QStringList asked;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!fRename->isVisible())
            return;
        const QString old = fRename->edOldFileName->text();
        asked << old;
        if (asked.size() == 1)
            Picture(fRename, "slash-names-rename-question.png");
        fRename->edNewFileName->setText(Typed(old));
        fRename->btnRename->click();
    });
    user.start();
    QStringList log;
    bool finalSuccess = false;
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        switch (m->ActivePage()) {
        case 7:
        case 17:
        case 15: m->btnNext->click(); break;
        case 16:
            if (!m->frmFinalAction->IsWorking() && m->btnNext->text() == TextOr(e_Controls[19], "Finish")) {
                log = WizardLog(m);
                finalSuccess = m->frmFinalAction->FFinalSuccess;
                Picture(m, "slash-names-iso-log.png");
                m->btnNext->click();
            }
            break;
        default: break;
        }
    });
    user.stop();
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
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
