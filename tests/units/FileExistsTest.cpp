// The file-exists prompt: what it offers, the name it proposes and selects, and the new names
// it lets through. Shown without a modal loop; the test presses its buttons and keys.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "core/uLanguage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <functional>
#include <gtest/gtest.h>

namespace {

void TypeChar(QWidget *target, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &press);
}

void PressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

class FileExistsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPrevious = SetMessageHandler([this](const TMsgRequest &r) {
            FMessages.append(r.Text);
            EXPECT_EQ(r.Icon, TMsgIcon::Warning);
            return mbOK;
        });
        FSavedTexts = {s_FileExists[1], e_Message[10]};
        s_FileExists.Set(1, QStringLiteral("not a valid name"));
        e_Message.Set(10, QStringLiteral("no %s"));
    }
    void TearDown() override
    {
        FDialog.close();
        SetMessageHandler(FPrevious);
        s_FileExists.Set(1, FSavedTexts[0]);
        e_Message.Set(10, FSavedTexts[1]);
    }

    // Fills the prompt and shows it as the callers do, but without a modal loop.
    void Ask(const QString &name, const QString &path, const QString &proposal, bool canReplace)
    {
        FDialog.FillData(name, path, proposal, canReplace);
        FDialog.show();
        ASSERT_TRUE(FDialog.isVisible());
    }

    TfFileExists FDialog;
    TMsgHandler FPrevious;
    QStringList FMessages;
    QStringList FSavedTexts;
};

TEST_F(FileExistsTest, WithoutReplacingOnlySkipAndRenameAreOfferedAndEscSkips)
{
    for (bool canReplace : {false, true}) {
        SCOPED_TRACE(canReplace ? "can replace" : "cannot replace");
        // An answer for all files from before: showing forgets it.
        FDialog.RenameResult = rrReplaceAll;
        Ask(QStringLiteral("photo.jpg"), QStringLiteral("/home/u/Out/"), QStringLiteral("photo (2).jpg"), canReplace);
        EXPECT_EQ(FDialog.btnReplace->isVisible(), canReplace);
        EXPECT_EQ(FDialog.btnReplaceAll->isVisible(), canReplace);
        for (QPushButton *b : {FDialog.btnSkip, FDialog.btnSkipAll, FDialog.btnRename, FDialog.btnRenameAll})
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        PressKey(FDialog.edNewFileName, Qt::Key_Escape);
        EXPECT_FALSE(FDialog.isVisible());
        EXPECT_EQ(FDialog.RenameResult, rrSkip);
    }
    // The close box answers Skip as well, whatever the showing before answered.
    Ask(QStringLiteral("a"), QStringLiteral("/"), QStringLiteral("a (2)"), true);
    FDialog.btnReplaceAll->click();
    EXPECT_EQ(FDialog.RenameResult, rrReplaceAll);
    Ask(QStringLiteral("a"), QStringLiteral("/"), QStringLiteral("a (2)"), true);
    FDialog.close();
    EXPECT_EQ(FDialog.RenameResult, rrSkip);
}

TEST_F(FileExistsTest, ShowsTheFolderWithoutTrailingSeparatorAndSelectsTheNameWithoutItsExtension)
{
    const struct {
        const char *path, *shown;
        const char *proposal, *selected;
    } cases[] = {
        {"/home/u/Out/", "/home/u/Out", "archive.tar.gz", "archive.tar"},
        {"/home/u/Out//", "/home/u/Out", "photo (2).jpg", "photo (2)"},
        {"/", "/", "README", "README"},
        {"//", "/", "name.", "name"},
        {"/mnt/disc", "/mnt/disc", "v1.2/notes", "v1.2/notes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposal);
        Ask(QStringLiteral("x"), QString::fromUtf8(c.path), QString::fromUtf8(c.proposal), true);
        EXPECT_EQ(FDialog.lblPath->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(FDialog.edNewFileName->selectionStart(), 0);
        EXPECT_EQ(FDialog.edNewFileName->selectedText(), QString::fromUtf8(c.selected));
        FDialog.close();
    }
}

// A question headed with the name as found also names the file that stands there, which
// Replace writes over; one headed with that name itself says nothing more.
TEST_F(FileExistsTest, ShowsTheStandingNameBesideTheNameAsFound)
{
    const struct {
        const char *name, *standing;
        const char *shown;  // nullptr: no line
    } cases[] = {
        {"a*b.txt", "a_b.txt", "Already there: a_b.txt"},
        {"a_b.txt", "a_b.txt", nullptr},
        {"a_b.txt", "", nullptr},
        {"c\u0085d.txt", "c\u0085d.txt", nullptr},
        {"x?.txt", "x\u202E_.txt", "Already there: x<U+202E>_.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FDialog.FillData(QString::fromUtf8(c.name), QStringLiteral("/out"), QStringLiteral("p (2).txt"), true,
                         QString::fromUtf8(c.standing));
        FDialog.show();
        EXPECT_EQ(FDialog.lblStanding->isVisible(), c.shown != nullptr);
        if (c.shown)
            EXPECT_EQ(FDialog.lblStanding->text(), QString::fromUtf8(c.shown));
        FDialog.close();
    }
}

TEST_F(FileExistsTest, RenameLetsOnlyOnePlainNameThrough)
{
    const struct {
        const char *what;
        QString typed;          // put into the box the way a paste does
        const char *message;    // the warning, or nullptr when the prompt closes with rrRename
        const char *selected;   // what is selected after a refusal
        const char *renamedTo;  // the name read after rrRename
    } cases[] = {
        {"blanks only", QStringLiteral("   "), "not a valid name", "", nullptr},
        {"a folder above", QStringLiteral("../x"), "no \\ / : * ? \" < > |", "/", nullptr},
        {"a folder below", QStringLiteral("a/b"), "no \\ / : * ? \" < > |", "/", nullptr},
        {"the folder itself", QStringLiteral("."), "not a valid name", ".", nullptr},
        {"the folder above", QStringLiteral(" .. "), "not a valid name", "..", nullptr},
        {"a control character", QStringLiteral("a\x01" "b"), "no \\ / : * ? \" < > |", "\x01", nullptr},
        {"a name too long for a file system", QString(256, u'n'), "not a valid name", nullptr, nullptr},
        {"blanks and control characters at the ends", QStringLiteral("\t new name.txt \x02"), nullptr, nullptr,
         "new name.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FMessages.clear();
        Ask(QStringLiteral("x.txt"), QStringLiteral("/out"), QStringLiteral("x (2).txt"), true);
        FDialog.edNewFileName->setText(c.typed);
        FDialog.btnRename->click();
        if (c.message) {
            EXPECT_TRUE(FDialog.isVisible()) << "a refused name closed the prompt";
            EXPECT_EQ(FMessages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(FDialog.RenameResult, rrSkip);
            if (c.selected)
                EXPECT_EQ(FDialog.edNewFileName->selectedText(), QString::fromUtf8(c.selected));
            FDialog.close();
        } else {
            EXPECT_FALSE(FDialog.isVisible());
            EXPECT_TRUE(FMessages.isEmpty());
            EXPECT_EQ(FDialog.RenameResult, rrRename);
            EXPECT_EQ(FDialog.NewFileName(), QString::fromUtf8(c.renamedTo));
        }
    }
    // Rename All takes the caller's proposal and does not look at the box.
    Ask(QStringLiteral("x.txt"), QStringLiteral("/out"), QStringLiteral("x (2).txt"), false);
    FDialog.edNewFileName->setText(QStringLiteral("  "));
    FDialog.btnRenameAll->click();
    EXPECT_FALSE(FDialog.isVisible());
    EXPECT_EQ(FDialog.RenameResult, rrRenameAll);
}

TEST_F(FileExistsTest, TypedSeparatorsAreDroppedAndEnterRenames)
{
    Ask(QStringLiteral("x.txt"), QStringLiteral("/out"), QString(), true);
    for (QChar c : QStringLiteral("a:b/c\\d"))
        TypeChar(FDialog.edNewFileName, c);
    EXPECT_EQ(FDialog.edNewFileName->text(), QStringLiteral("abcd"));
    PressKey(FDialog.edNewFileName, Qt::Key_Return);
    EXPECT_FALSE(FDialog.isVisible());
    EXPECT_EQ(FDialog.RenameResult, rrRename);
    EXPECT_EQ(FDialog.NewFileName(), QStringLiteral("abcd"));
}

TEST(FileExistsProposal, FirstFreeNumberFromTwoBeforeTheExtension)
{
    const QString l250 = QString(250, u'L'), l251 = QString(251, u'L');
    const QString e84 = QString(84, QChar(0x20AC));  // 252 bytes of UTF-8
    const struct {
        QString name;
        std::vector<QString> taken;
        QString proposal;
    } cases[] = {
        {"photo.jpg", {}, "photo (2).jpg"},
        {"photo.jpg", {"photo (2).jpg", "photo (3).jpg"}, "photo (4).jpg"},
        {"archive.tar.gz", {}, "archive.tar (2).gz"},
        {"README", {}, "README (2)"},
        {"100%1 %2.txt", {}, "100%1 %2 (2).txt"},
        // A name near 255 bytes: the stem gives way to the number, the extension stays.
        {l251 + ".txt", {}, QString(247, u'L') + " (2).txt"},
        {l251 + ".txt", {QString(247, u'L') + " (2).txt"}, QString(247, u'L') + " (3).txt"},
        {l250, {}, l250 + " (2)"},
        {l251, {}, l251.left(251) + " (2)"},
        {QString(252, u'L'), {}, QString(251, u'L') + " (2)"},
        // Never half a character: three-byte characters go whole.
        {e84 + ".txt", {}, e84.left(82) + " (2).txt"},
        // A character beyond U+FFFF (four bytes, a pair) is never split.
        {QString(245, u'L') + QString::fromUtf8("\xF0\x9F\x93\xB7") + "L.jpg", {}, QString(245, u'L') + " (2).jpg"},
        // An extension that leaves no room is part of the stem.
        {"x." + QString(250, u'e'), {}, ("x." + QString(250, u'e')).left(251) + " (2)"},
    };
    for (const auto &c : cases) {
        QSet<QString> taken(c.taken.begin(), c.taken.end());
        const QString proposal = FileExistsProposal(c.name, [&](const QString &n) { return taken.contains(n); });
        EXPECT_EQ(proposal, c.proposal) << c.name.left(20).toStdString() << " (" << c.name.size() << ")";
        EXPECT_LE(proposal.toUtf8().size(), 255);
    }
}

// The numbering of one run goes on from where each form stood: n clashes of one name cost
// about 2n probes, not n²/2, and the numbers go on past 99,999.
TEST(FileExistsProposal, ARunGoesOnFromWhereEachNameStood)
{
    TProposalNumbers numbers;
    QSet<QString> taken{QStringLiteral("a.txt"), QStringLiteral("a (2).txt")};  // there before the run
    qint64 probes = 0;
    const auto isTaken = [&](const QString &n) {
        ++probes;
        return taken.contains(n.toCaseFolded());
    };
    const int n = 120000;
    for (int i = 0; i < n; ++i) {
        // Names of one form whatever their case share their numbers.
        const QString p = FileExistsProposal(i % 2 ? QStringLiteral("A.TXT") : QStringLiteral("a.txt"), isTaken, &numbers);
        ASSERT_FALSE(p.isEmpty());
        ASSERT_FALSE(taken.contains(p.toCaseFolded())) << p.toStdString();
        taken.insert(p.toCaseFolded());
    }
    EXPECT_LE(probes, 2 * qint64(n) + 2);
    EXPECT_TRUE(taken.contains(QStringLiteral("a (120002).txt")));
    // A proposal the caller did not take is offered again.
    const QString left = FileExistsProposal(QStringLiteral("b.txt"), isTaken, &numbers);
    EXPECT_EQ(FileExistsProposal(QStringLiteral("b.txt"), isTaken, &numbers), left);
    // A name that stood there before is still looked for: one taken meanwhile is passed over.
    taken.insert(QStringLiteral("b (2).txt"));
    EXPECT_EQ(FileExistsProposal(QStringLiteral("b.txt"), isTaken, &numbers), QStringLiteral("b (3).txt"));
}

}  // namespace

namespace {

// Every question opens at the same place, centred on the main window, however often it was
// asked before.
TEST(FileExistsPlace, EveryQuestionOpensCentredOnTheOwner)
{
    QWidget owner;
    owner.setGeometry(100, 60, 900, 640);
    owner.show();
    TfFileExists prompt(&owner);
    QList<QPoint> places;
    for (int i = 0; i < 3; ++i) {
        prompt.FillData(QStringLiteral("a.txt"), QStringLiteral("/out"), QStringLiteral("a (2).txt"), true);
        prompt.show();
        places << prompt.pos();
        // Centred up to the window frame the platform adds.
        EXPECT_LE((prompt.geometry().center() - owner.geometry().center()).manhattanLength(), 8) << i;
        prompt.close();
    }
    EXPECT_EQ(places[0], places[1]);
    EXPECT_EQ(places[0], places[2]);
}

}  // namespace
