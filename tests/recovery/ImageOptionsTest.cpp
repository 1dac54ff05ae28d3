// The ISO image options page: the default label, paths typed by hand, and the checks made
// before Next (questions answered by the test).
#include "_shared_units/units/uMessages.h"
#include "recovery/uImageOptions.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Answers {
    TMsgHandler previous;
    QStringList asked;
    TMsgButton answer;
    explicit Answers(TMsgButton a) : answer(a)
    {
        previous = SetMessageHandler([this](const TMsgRequest &r) {
            asked << r.Text;
            return answer;
        });
    }
    ~Answers() { SetMessageHandler(previous); }
};
}  // namespace

TEST(ImageOptions, DefaultLabelDropsRefusedCharactersAndKeepsSixteen)
{
    struct Case {
        QLocale locale;
        QDate date;
        QString expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2024, 3, 5), "05 Mar 2024"},
        // "dd MMM yyyy" in Russian names the month in full and in the genitive: still 16 at most.
        {QLocale(QLocale::Russian), QDate(2024, 9, 30), QLocale(QLocale::Russian).toString(QDate(2024, 9, 30), "dd MMM yyyy").left(16).trimmed()},
    };
    for (const Case &c : cases) {
        const QString label = DefaultDiscLabel(c.date, c.locale);
        EXPECT_EQ(label, c.expected);
        EXPECT_LE(label.size(), 16);
    }
}

TEST(ImageOptions, TypedPathsCountFromHome)
{
    EXPECT_EQ(ExpandImagePath("backup.iso"), QDir::home().filePath("backup.iso"));
    EXPECT_EQ(ExpandImagePath("~/a/../b.iso"), QDir::home().filePath("b.iso"));
    EXPECT_EQ(ExpandImagePath("/tmp/x.iso"), "/tmp/x.iso");
    EXPECT_EQ(ExpandImagePath("  "), QString());
}

TEST(ImageOptions, NextChecksTheFileTheLabelAndTheSource)
{
    QTemporaryDir dir;
    TfrmImageOptions page;
    page.ApplySettings(true, true);
    page.edDiscLabel->setText("LABEL");
    auto noSource = [](const QString &) { return QString(); };

    // A new file that can be made: accepted, and the test leaves nothing behind.
    page.edPath->setText(dir.filePath("new.iso"));
    {
        Answers a(mbOK);
        EXPECT_TRUE(page.Validate(noSource));
        EXPECT_TRUE(a.asked.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("new.iso")));

    // An existing file: asked once unless the save dialog asked; Cancel keeps the page.
    QFile existing(dir.filePath("old.iso"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    page.edPath->setText(existing.fileName());
    for (const TMsgButton answer : {mbCancel, mbOK}) {
        Answers a(answer);
        EXPECT_EQ(page.Validate(noSource), answer == mbOK);
        EXPECT_EQ(a.asked.size(), 1);
    }
    page.OverwritePrompted = true;
    {
        Answers a(mbCancel);
        EXPECT_TRUE(page.Validate(noSource));
        EXPECT_TRUE(a.asked.isEmpty()) << "the dialog already asked";
    }

    // Refusals: no name, a folder that cannot be written, a folder, an empty label, the source.
    QDir(dir.path()).mkdir("locked");
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0500);
    struct Case {
        QString path, label;
        bool onSource;
    };
    const bool root = ::geteuid() == 0;  // root writes anywhere: that case proves nothing then
    std::vector<Case> cases = {{"", "L", false},
                               {dir.path(), "L", false},
                               {dir.filePath("fine.iso"), "  ", false},
                               {dir.filePath("fine.iso"), "L", true}};
    if (!root)
        cases.push_back({dir.filePath("locked/x.iso"), "L", false});
    for (const Case &c : cases) {
        page.OverwritePrompted = false;
        page.edPath->setText(c.path);
        page.edDiscLabel->setText(c.label);
        Answers a(mbOK);
        EXPECT_FALSE(page.Validate([&](const QString &) { return c.onSource ? QString("on the source") : QString(); }))
            << c.path.toStdString();
        EXPECT_EQ(a.asked.size(), 1);
    }
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0700);
    EXPECT_TRUE(QDir(dir.filePath("locked")).isEmpty());
    EXPECT_EQ(page.edDiscLabel->maxLength(), 16);
}
