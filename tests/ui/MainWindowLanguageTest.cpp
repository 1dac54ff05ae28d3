// The Language menu of the running window switches every text at once: the tree's groups and
// the drives' captions (renamed by the engine), the list's column captions and the rows'
// drive captions, the menus and the list's pop-up sub-menus. A language written in the other
// direction asks first and starts the program again. The languages are the test fixtures:
// English with "<Section> <index>" texts and the partial "Testish".
#include "tests/ui/WindowOnFakeMachine.h"

#include <QMenu>

namespace {

using plendor::test::WaitUntil;

struct TTexts {
    const char *MyComputer, *Libraries, *PhysicalDisks, *NameColumn, *FileMenu, *ViewMenu, *ListViewMenu,
        *PartitionPrefix;
};
const TTexts kEnglish = {"e_General 15", "e_General 10", "e_Drives 1", "e_Files 11",
                         "Menu 0",       "Menu 22",      "Main 2",     "e_Drives 16"};
const TTexts kTestish = {"tMy Computer", "tLibraries", "tPhysical disks", "tName",
                         "tFile",        "tView",      "tView items",     "tLocal disk "};

class MainWindowLanguage : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("tests/core/data/Language")));
        MainWindowHooks.RestartProgram = [this] { ++restarts; };
    }
    void TearDown() override
    {
        WindowOnFakeMachine::TearDown();
        for (TLanguageTexts *t : CommonLanguageSections())
            t->Clear();
        for (TLanguageTexts *t : MainLanguageSections())
            t->Clear();
    }

    QAction *LanguageItem(const QString &caption) const
    {
        for (QAction *a : w->miLanguage->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    void ExpectTexts(const TTexts &t) const
    {
        auto group = [](int code) {
            const TTreeNode *n = Folders.GetRootGroupNode(code);
            return n ? n->Text.toStdString() : std::string("(none)");
        };
        EXPECT_EQ(group(ncMyComputer), t.MyComputer);
        EXPECT_EQ(group(ncLibraries), t.Libraries);
        EXPECT_EQ(group(ncPhysicalDrives), t.PhysicalDisks);
        EXPECT_EQ(List()->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), t.NameColumn);
        EXPECT_EQ(w->miFile->title().toStdString(), t.FileMenu);
        EXPECT_EQ(w->miView->title().toStdString(), t.ViewMenu);
        const QMenu *listView = List()->pmDiscs->findChild<QMenu *>(QStringLiteral("miView"));
        ASSERT_NE(listView, nullptr);
        EXPECT_EQ(listView->title().toStdString(), t.ListViewMenu);
        // The partitions' captions, in the tree and in the list.
        const QString prefix = QString::fromUtf8(t.PartitionPrefix);
        for (TDriveSystem system : {dsFAT32, dsNTFS}) {
            const int d = Partition(system);
            ASSERT_GE(d, 0);
            const TTreeNode *root = Folders.GetDriveRootNode(d);
            ASSERT_NE(root, nullptr);
            EXPECT_TRUE(root->Text.startsWith(prefix)) << root->Text.toStdString();
            EXPECT_TRUE(RowCaptions().contains(Drives.List[size_t(d)].Caption)) << RowCaptions().join(u'|').toStdString();
        }
        // Two partitions never take one caption.
        EXPECT_NE(Drives.List[size_t(Partition(dsFAT32))].Caption, Drives.List[size_t(Partition(dsNTFS))].Caption);
    }

    int restarts = 0;
};

TEST_F(MainWindowLanguage, LanguageMenuSwitchesEveryTextWhileTheWindowShows)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    ASSERT_EQ(w->SelectedNode(), Folders.GetRootGroupNode(ncMyComputer));
    {
        SCOPED_TRACE("first show");
        ExpectTexts(kEnglish);
    }
    const QString arabic = QStringLiteral("العربية");
    const struct {
        const char *What;
        QString Item;
        TMsgButton Answer;
        bool Asks;
        const TTexts *Texts;
        const char *Language;
    } steps[] = {
        {"to Testish", QStringLiteral("Testish"), mbOK, false, &kTestish, "Testish"},
        {"back to English", QStringLiteral("English"), mbOK, false, &kEnglish, "English"},
        {"the current language again", QStringLiteral("English"), mbOK, false, &kEnglish, "English"},
        {"right to left, cancelled", arabic, mbCancel, true, &kEnglish, "English"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        QAction *item = LanguageItem(step.Item);
        ASSERT_NE(item, nullptr);
        messages.clear();
        Answer = [&](const TMsgRequest &) { return step.Answer; };
        item->trigger();
        EXPECT_EQ(messages.size(), step.Asks ? 1 : 0);
        if (step.Asks && !messages.isEmpty())
            EXPECT_EQ(messages.front(), e_Message[9]);
        EXPECT_EQ(Main_Language.toStdString(), step.Language);
        EXPECT_EQ(sCurrentLanguage.toStdString(), step.Language);
        // The menu marks the language shown.
        EXPECT_TRUE(LanguageItem(QString::fromUtf8(step.Language))->isChecked());
        EXPECT_EQ(w->miLanguage->defaultAction(), LanguageItem(QString::fromUtf8(step.Language)));
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(w->isVisible());
        ExpectTexts(*step.Texts);
    }

    // Accepted: the settings keep the new language, the window closes without its question
    // and the program starts again.
    messages.clear();
    Answer = [](const TMsgRequest &) { return mbOK; };
    LanguageItem(arabic)->trigger();
    EXPECT_EQ(messages, QStringList{e_Message[9]});
    EXPECT_EQ(Main_Language, QStringLiteral("Arabic"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(plendor::test::readWholeFile(config.filePath(QStringLiteral("Settings.ini"))).contains("Language=Arabic"));
}

}  // namespace
