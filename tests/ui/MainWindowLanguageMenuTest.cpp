// The Language menu over a folder of languages made here, every text of each one marked with
// the language: each file present is offered under its own name with its flag (a language the
// program does not know under its file name, without one); the current item does nothing; a
// switch between two left-to-right languages renames every action at once; a switch of the
// text direction is refused while work runs and otherwise restarts the program only after the
// settings are written and the command channel is given up.
#include "tests/ui/MainWindowFixture.h"

#include "core/uSettings.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>

namespace {

void WriteLanguageFile(const QString &Path, const std::vector<TLanguageTexts *> &Sections, const QString &Prefix)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray out;
    for (const TLanguageTexts *t : Sections) {
        out += '[' + t->Section().toUtf8() + "]\n";
        for (qsizetype i = 0; i < t->size(); ++i)
            out += QByteArray::number(i) + '=' + QStringLiteral("%1 %2 %3").arg(Prefix, t->Section()).arg(i).toUtf8() + '\n';
    }
    f.write(out);
}

class MainWindowLanguageMenu : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        for (const auto &[name, prefix] : {std::pair{"English", "En"}, {"Deutsch", "De"}, {"Arabic", "Ar"}, {"Klingon", "Kl"}}) {
            WriteLanguageFile(languages.filePath(QStringLiteral("common/%1.lng").arg(QLatin1String(name))),
                              CommonLanguageSections(), QLatin1String(prefix));
            WriteLanguageFile(languages.filePath(QStringLiteral("%1.lng").arg(QLatin1String(name))),
                              MainLanguageSections(), QLatin1String(prefix));
        }
        Main_Language = QStringLiteral("English");
        OpenWindow(languages.path());
        MainWindowHooks.RestartProgram = [this] {
            ++restarts;
            channelOpenAtRestart = channel->IsOpen();
            settingsAtRestart = plendor::test::readWholeFile(SettingsFileName());
        };
    }
    void TearDown() override
    {
        blnAnalysing = blnRecovering = blnSearching = false;
        CloseWindow();
        for (TLanguageTexts *t : CommonLanguageSections())
            t->Clear();
        for (TLanguageTexts *t : MainLanguageSections())
            t->Clear();
        Main_Language = QStringLiteral("English");
    }

    QAction *Item(const QString &caption) const
    {
        for (QAction *a : w->miLanguage->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    // Every action of the window and its frames (menus' own entries too), by object, with its
    // text; the language items are named by their languages and stay as they are. Actions made
    // for what is shown (history entries, drive-map entries) may be made anew by a switch.
    std::vector<std::pair<QPointer<QAction>, QString>> ActionTexts() const
    {
        std::vector<std::pair<QPointer<QAction>, QString>> out;
        const QList<QAction *> languageItems = w->miLanguage->actions();
        for (QAction *a : w->findChildren<QAction *>())
            if (!a->isSeparator() && !languageItems.contains(a))
                out.emplace_back(a, a->text());
        return out;
    }

    QTemporaryDir languages;
    int restarts = 0;
    bool channelOpenAtRestart = true;
    QByteArray settingsAtRestart;
    const QString arabic = QStringLiteral("العربية");
};

TEST_F(MainWindowLanguageMenu, EveryLanguageFileIsOfferedUnderItsOwnName)
{
    QStringList captions;
    for (QAction *a : w->miLanguage->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{arabic, QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Klingon")}));
    EXPECT_FALSE(Item(arabic)->icon().isNull());
    EXPECT_FALSE(Item(QStringLiteral("Deutsch"))->icon().isNull());
    EXPECT_TRUE(Item(QStringLiteral("Klingon"))->icon().isNull());
    EXPECT_EQ(w->miLanguage->defaultAction(), Item(QStringLiteral("English")));
    EXPECT_TRUE(Item(QStringLiteral("English"))->isChecked());
    EXPECT_EQ(w->miFile->title(), QStringLiteral("En Menu 0"));
}

TEST_F(MainWindowLanguageMenu, TheCurrentItemDoesNothing)
{
    int loads = 0;
    const int hook = AddChangeLanguageHook([&] { ++loads; });
    Item(QStringLiteral("English"))->trigger();
    RemoveChangeLanguageHook(hook);
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Item(QStringLiteral("English"))->isChecked());
    EXPECT_EQ(Main_Language, QStringLiteral("English"));
}

TEST_F(MainWindowLanguageMenu, SwitchingBetweenLeftToRightLanguagesRenamesEveryAction)
{
    const auto before = ActionTexts();
    ASSERT_FALSE(before.empty());
    for (const char *target : {"Deutsch", "Klingon"}) {
        SCOPED_TRACE(target);
        Item(QString::fromLatin1(target))->trigger();
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(Main_Language, QString::fromLatin1(target));
        EXPECT_EQ(w->miLanguage->defaultAction(), Item(QString::fromLatin1(target)));
        EXPECT_TRUE(w->isVisible());
        // The tree's pop-up names its first item when it opens; hidden actions are named when
        // they are offered.
        w->pmFoldersPopup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList unchanged;
        for (const auto &[action, text] : before)
            if (action && !text.isEmpty() && action->isVisible() && !action->text().startsWith(QLatin1String(target).left(2) + u' '))
                unchanged << action->objectName() + u'=' + action->text();
        EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(u'|').toStdString();
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(MainWindowLanguageMenu, DirectionChangeIsRefusedWhileWorkRunsAndElseRestarts)
{
    const struct {
        const char *What;
        bool *Flag;
    } work[] = {{"analysis or deep scan", &blnAnalysing}, {"recovery", &blnRecovering}, {"search", &blnSearching}};
    for (const auto &c : work) {
        SCOPED_TRACE(c.What);
        *c.Flag = true;
        questions.clear();
        Item(arabic)->trigger();
        *c.Flag = false;
        EXPECT_EQ(questions, QStringList{e_Message[21]});
        EXPECT_EQ(Main_Language, QStringLiteral("English"));
        EXPECT_TRUE(Item(QStringLiteral("English"))->isChecked());
        EXPECT_FALSE(Item(arabic)->isChecked());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(channel->IsOpen());
        EXPECT_EQ(restarts, 0);
    }

    // Work that starts while the question is open is not cut off either.
    questions.clear();
    Answer = [](const TMsgRequest &r) {
        if (r.Text == e_Message[9])
            blnAnalysing = true;
        return mbOK;
    };
    Item(arabic)->trigger();
    blnAnalysing = false;
    Answer = nullptr;
    EXPECT_EQ(questions, (QStringList{e_Message[9], e_Message[21]}));
    EXPECT_EQ(Main_Language, QStringLiteral("English"));
    EXPECT_TRUE(Item(QStringLiteral("English"))->isChecked());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(restarts, 0);

    // Nothing runs: the question, then the settings keep the new language and the channel is
    // closed before the new copy starts.
    questions.clear();
    Item(arabic)->trigger();
    EXPECT_EQ(questions, QStringList{e_Message[9]});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(channelOpenAtRestart);
    EXPECT_TRUE(settingsAtRestart.contains("Language=Arabic")) << settingsAtRestart.toStdString();
}

}  // namespace
