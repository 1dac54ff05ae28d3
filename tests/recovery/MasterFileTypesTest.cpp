// The file-type page: the catalogue it shows for a normal analysis and for a deep scan, the
// check rules of its tree as the keyboard reaches them, Select All, Clear and Invert, and
// the choice it hands over.
#include "recovery/uMasterFileTypes.h"

#include "core/uLanguage.h"
#include "engine/e_uSignatures.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using namespace e_uSignatures;

// Each test gets a fresh page, and all of its helpers read the page's tree only through GroupNodes
// and TypeNodes. A type node is mapped back to its catalogue entry through the index it stores
// under NodeDataRole.
class MasterFileTypes : public ::testing::Test {
protected:
    // The language is chosen before any test compares group captions with English text. The fixed
    // size gives the tree the height that the cases scrolling a node to the top of the view depend
    // on.
    void SetUp() override
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        page.resize(430, 320);
    }
    // Clearing the language folder keeps later tests from reading captions out of this test's
    // resource folder.
    void TearDown() override { SetLanguageFolder(QString()); }

    // Finds a group by its shown caption. With no match it records a non-fatal failure and returns
    // an invalid index, so the test goes on and any comparison made with that index fails in its
    // turn.
    QModelIndex Group(const QString &Caption) const
    {
        for (const QModelIndex &g : page.GroupNodes())
            if (g.data().toString() == Caption)
                return g;
        ADD_FAILURE() << "no group " << Caption.toStdString();
        return {};
    }
    // The type node of a catalogue extension ("JPG").
    QModelIndex Type(const QString &Ext) const
    {
        // The catalogue must be the one PrepareInfo last loaded. NodeDataRole holds an index into
        // that catalogue, so reading the other catalogue would compare the wrong entries.
        const TMasterFileTypes &types = page.IsDeepAnalyse ? DeepFileTypes : e_uSignatures::MasterFileTypes;
        // Catalogue extensions carry their leading dot, so "JPG" is matched as ".JPG". The
        // comparison is case-sensitive.
        for (const QModelIndex &t : page.TypeNodes())
            if (types[size_t(t.data(TfrmMasterFileTypes::NodeDataRole).toInt())].Ext == u'.' + Ext)
                return t;
        ADD_FAILURE() << "no type " << Ext.toStdString();
        return {};
    }
    // Only Qt::Checked counts. A partially checked node reads as unchecked here.
    static bool Checked(const QModelIndex &i) { return i.data(Qt::CheckStateRole).toInt() == Qt::Checked; }

    // What is checked: group captions followed by "/", type extensions as GetFiles gives them.
    std::set<std::string> CheckedNodes() const
    {
        // Groups and types share one ordered set, so the comparison ignores tree order. The
        // trailing "/" keeps a group caption apart from an extension with the same text.
        std::set<std::string> out;
        for (const QModelIndex &g : page.GroupNodes())
            if (Checked(g))
                out.insert(g.data().toString().toStdString() + '/');
        const TMasterFileTypes &types = page.IsDeepAnalyse ? DeepFileTypes : e_uSignatures::MasterFileTypes;
        for (const QModelIndex &t : page.TypeNodes())
            if (Checked(t))
                out.insert(types[size_t(t.data(TfrmMasterFileTypes::NodeDataRole).toInt())].Ext.mid(1).toStdString());
        return out;
    }
    // Every type of a group of the deep catalogue, by its caption index.
    static std::set<std::string> DeepGroupTypes(int CaptionIndex)
    {
        std::set<std::string> out;
        // Computes a group's types from the catalogue alone: each type's Group indexes
        // DeepFileTypeGroups, which yields a caption index. The result does not depend on what the
        // page shows.
        for (const TMasterFileType &t : DeepFileTypes)
            if (DeepFileTypeGroups[size_t(t.Group)] == CaptionIndex)
                out.insert(t.Ext.mid(1).toStdString());
        return out;
    }

    // The space key on a node, as the user toggles its check box.
    void Toggle(const QModelIndex &Node)
    {
        // The space key acts on the tree's current node, so the node must be made current first.
        // The key goes through the view's own keyboard handling, not through a direct write of the
        // check state into the model.
        page.tvFileTypes->setCurrentIndex(Node);
        QTest::keyClick(page.tvFileTypes, Qt::Key_Space);
    }

    // Seeds every field GetFiles fills with stale values, so each assertion shows that GetFiles
    // overwrites the choice, the mask and the types.
    TMasterFile Files() const
    {
        TMasterFile f;
        f.FileChoice = fcMask;
        f.FileMask = QStringLiteral("stale");
        f.FileTypes = {QStringLiteral("stale")};
        page.GetFiles(f);
        return f;
    }

    // The page is built with the fixture, before SetUp selects the language, so each test calls
    // PrepareInfo before it reads any caption.
    TfrmMasterFileTypes page;
};

TEST_F(MasterFileTypes, BothCataloguesWithTheirGroupsAllChecked)
{
    // For each catalogue the table gives its group count (the normal one has seven, "Other"
    // included; the deep one six), its type count, and whether the mask option is shown.
    const struct {
        bool Deep;
        size_t Groups;
        size_t Types;
        bool MaskShown;
    } cases[] = {{false, 7, e_uSignatures::MasterFileTypes.size(), true}, {true, 6, DeepFileTypes.size(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Deep ? "deep scan" : "normal analysis");
        // A page left with types chosen and a mask comes back reset.
        page.rbFileTypes->setChecked(true);
        page.actClearSelection->trigger();
        page.PrepareInfo(c.Deep);
        EXPECT_EQ(page.IsDeepAnalyse, c.Deep);
        const QList<QModelIndex> groups = page.GroupNodes();
        ASSERT_EQ(size_t(groups.size()), c.Groups);
        EXPECT_EQ(size_t(page.TypeNodes().size()), c.Types);
        EXPECT_EQ(page.rbMask->isVisibleTo(&page), c.MaskShown);
        EXPECT_EQ(page.edMask->isVisibleTo(&page), c.MaskShown);
        EXPECT_TRUE(page.rbAllFiles->isChecked());
        // isEnabledTo(&page) is used because the page is never shown in this test, so plain
        // visibility-dependent state would not tell.
        EXPECT_FALSE(page.tvFileTypes->isEnabledTo(&page));
        EXPECT_FALSE(page.edMask->isEnabledTo(&page));
        for (const QModelIndex &g : groups)
            EXPECT_FALSE(page.tvFileTypes->isExpanded(g));
        // The concatenated list checks every type node and every group node.
        for (const QModelIndex &n : page.TypeNodes() + groups)
            EXPECT_TRUE(Checked(n)) << n.data().toString().toStdString();

        // Group captions are the language's; groups and the types in each are in caption
        // order, the catch-all group of the full catalogue last.
        QStringList captions;
        for (const QModelIndex &g : groups)
            captions << g.data().toString();
        const QStringList expected = c.Deep ? QStringList{"Archives", "Audio", "Databases", "Documents", "Pictures", "Video"}
                                            : QStringList{"Archives", "Audio", "Databases", "Documents", "Pictures", "Video", "Other"};
        EXPECT_EQ(captions, expected);
        for (const QModelIndex &g : groups)
            for (int r = 1; r < page.FileTypesModel->rowCount(g); ++r)
                EXPECT_LE(page.FileTypesModel->index(r - 1, 0, g).data().toString().compare(
                              page.FileTypesModel->index(r, 0, g).data().toString(), Qt::CaseInsensitive),
                          0);
        // Every type sits under its own group with its extension's icon.
        const QModelIndex jpg = Type(QStringLiteral("JPG"));
        // If both lookups failed, the two invalid indexes would compare equal, but each lookup has
        // already recorded its own failure.
        EXPECT_EQ(jpg.parent(), Group(QStringLiteral("Pictures")));
        EXPECT_FALSE(jpg.data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_FALSE(groups.front().data(Qt::DecorationRole).value<QIcon>().isNull());

        // With all files chosen, GetFiles gives fcAll and an empty type list. This holds even
        // though every node is checked and the seed carried a stale type.
        const TMasterFile f = Files();
        EXPECT_EQ(f.FileChoice, fcAll);
        EXPECT_TRUE(f.FileTypes.isEmpty());
    }
}

TEST_F(MasterFileTypes, ChoiceHandedOver)
{
    // The normal catalogue is used because only there is the mask option shown.
    page.PrepareInfo(false);
    // The table shows that the trimmed mask text is handed over under every option. Under rbMask,
    // an empty or blank mask turns into fcAll with an empty FileMask.
    const struct {
        const char *What;
        // A pointer to member lets each case click a different radio button of the same page.
        QRadioButton *TfrmMasterFileTypes::*Option;
        QString Mask;
        TMasterFileChoice Choice;
        QString FileMask;
    } cases[] = {
        {"all files keep the mask text", &TfrmMasterFileTypes::rbAllFiles, QStringLiteral(" *.doc "), fcAll, QStringLiteral("*.doc")},
        {"a mask", &TfrmMasterFileTypes::rbMask, QStringLiteral("  report*.doc "), fcMask, QStringLiteral("report*.doc")},
        {"an empty mask is all files", &TfrmMasterFileTypes::rbMask, QString(), fcAll, QString()},
        {"a blank mask is all files", &TfrmMasterFileTypes::rbMask, QStringLiteral("   "), fcAll, QString()},
        {"types", &TfrmMasterFileTypes::rbFileTypes, QStringLiteral("*.*"), fcTypes, QStringLiteral("*.*")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        (page.*c.Option)->click();
        // Each option enables only its own control: the mask edit only under rbMask, the tree only
        // under rbFileTypes.
        EXPECT_EQ(page.edMask->isEnabledTo(&page), c.Option == &TfrmMasterFileTypes::rbMask);
        EXPECT_EQ(page.tvFileTypes->isEnabledTo(&page), c.Option == &TfrmMasterFileTypes::rbFileTypes);
        // The text is set after the click, so GetFiles reads the current text under the option
        // just chosen.
        page.edMask->setText(c.Mask);
        const TMasterFile f = Files();
        EXPECT_EQ(f.FileChoice, c.Choice);
        EXPECT_EQ(f.FileMask, c.FileMask);
        // Under rbFileTypes every node is still checked from PrepareInfo, so the type list is
        // non-empty. It is empty for every other choice.
        EXPECT_EQ(f.FileTypes.isEmpty(), c.Choice != fcTypes);
    }
    // Types: upper case without a dot, in the tree's order.
    page.actClearSelection->trigger();
    // The types are toggled as PNG, JPG, DOC, yet the result is DOC, JPG, PNG. The order follows
    // the tree (Documents before Pictures, then caption order), not the order of the clicks.
    Toggle(Type(QStringLiteral("PNG")));
    Toggle(Type(QStringLiteral("JPG")));
    Toggle(Type(QStringLiteral("DOC")));
    EXPECT_EQ(Files().FileTypes, (QStringList{"DOC", "JPG", "PNG"}));
}

TEST_F(MasterFileTypes, ChecksReachAncestorsAndSubtrees)
{
    // The deep catalogue is used. Showing the page and expanding every group gives the rows the
    // geometry that scrollTo, indexAt and the keyboard need.
    page.PrepareInfo(true);
    page.rbFileTypes->click();
    page.show();
    page.tvFileTypes->expandAll();
    // The Pictures subtree of the deep catalogue, from the caption index that the cases pair with
    // "Pictures/".
    const std::set<std::string> pictures = DeepGroupTypes(9);
    // all is what CheckedNodes returns with everything checked: every deep type plus the six group
    // entries.
    std::set<std::string> all;
    for (const TMasterFileType &t : DeepFileTypes)
        all.insert(t.Ext.mid(1).toStdString());
    for (const char *g : {"Archives/", "Audio/", "Databases/", "Documents/", "Pictures/", "Video/"})
        all.insert(g);
    // Both lambdas take the set by value, so each case builds its own copy and leaves pictures and
    // all unchanged.
    auto without = [](std::set<std::string> s, const std::set<std::string> &gone) {
        for (const std::string &g : gone)
            s.erase(g);
        return s;
    };
    auto with = [](std::set<std::string> s, const std::set<std::string> &more) {
        s.insert(more.begin(), more.end());
        return s;
    };

    // Each case starts from all cleared or all checked, toggles one node and expects the exact
    // checked set. Checking a type checks its group. Unchecking a type leaves its group and its
    // siblings checked, as the GIF case shows.
    const struct {
        const char *What;
        bool StartChecked;
        std::function<QModelIndex()> Node;
        bool AtTop;  // the node is the topmost row of the view when toggled
        std::set<std::string> Expected;
    } cases[] = {
        {"a type checks its group", false, [&] { return Type(QStringLiteral("JPG")); }, false, {"JPG", "Pictures/"}},
        {"the topmost row checks its group too", false, [&] { return Type(QStringLiteral("PNG")); }, true,
         {"PNG", "Pictures/"}},
        {"a group checks its types", false, [&] { return Group(QStringLiteral("Pictures")); }, false,
         with(pictures, {"Pictures/"})},
        {"a group shown at the top checks its types", false, [&] { return Group(QStringLiteral("Pictures")); }, true,
         with(pictures, {"Pictures/"})},
        {"a group unchecks its types", true, [&] { return Group(QStringLiteral("Pictures")); }, false,
         without(all, with(pictures, {"Pictures/"}))},
        {"a type unchecks itself only", true, [&] { return Type(QStringLiteral("GIF")); }, false, without(all, {"GIF"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        (c.StartChecked ? page.actSelectAll : page.actClearSelection)->trigger();
        // The node is looked up only after the reset, from the model as it stands for that case.
        const QModelIndex node = c.Node();
        if (c.AtTop) {
            // Confirms that the node is the row under the viewport's top edge (y = 2) before
            // toggling. The ASSERT stops a case whose premise failed.
            page.tvFileTypes->scrollTo(node, QAbstractItemView::PositionAtTop);
            ASSERT_EQ(page.tvFileTypes->indexAt(QPoint(page.tvFileTypes->viewport()->width() / 2, 2)), node);
        }
        Toggle(node);
        EXPECT_EQ(CheckedNodes(), c.Expected);
        // Every case leaves at least one node checked, so the choice stays sound.
        EXPECT_TRUE(page.IsFilesChosen());
    }

    // The menu's Select toggles the current node the same way, and names what it will do.
    page.actClearSelection->trigger();
    // MP3 is unchecked after Clear. The menu caption moves from e_Controls[24] to e_Controls[25]
    // once the node is checked, so the caption follows the current node's state.
    page.tvFileTypes->setCurrentIndex(Type(QStringLiteral("MP3")));
    EXPECT_EQ(page.miSelect->text(), e_Controls[24]);
    page.miSelect->trigger();
    EXPECT_EQ(CheckedNodes(), (std::set<std::string>{"Audio/", "MP3"}));
    EXPECT_EQ(page.miSelect->text(), e_Controls[25]);
}

TEST_F(MasterFileTypes, SelectAllClearAndInvert)
{
    // After PrepareInfo, all files is chosen, so Select All, Clear and Invert start disabled.
    page.PrepareInfo(true);
    // Nothing to do while all files are chosen.
    for (QAction *a : {page.actSelectAll, page.actClearSelection, page.actInvertSelection})
        EXPECT_FALSE(a->isEnabled());
    page.rbFileTypes->click();
    // Under types, with every node still checked, only Select All is disabled.
    EXPECT_FALSE(page.actSelectAll->isEnabled());
    EXPECT_TRUE(page.actClearSelection->isEnabled());
    EXPECT_TRUE(page.actInvertSelection->isEnabled());

    // Clearing leaves nothing chosen, so IsFilesChosen is false. Select All becomes enabled and
    // Clear becomes disabled.
    page.actClearSelection->trigger();
    EXPECT_TRUE(CheckedNodes().empty());
    EXPECT_FALSE(page.IsFilesChosen());
    EXPECT_TRUE(page.actSelectAll->isEnabled());
    EXPECT_FALSE(page.actClearSelection->isEnabled());
    // Choosing all files makes the choice sound again, whatever the tree holds.
    page.rbAllFiles->click();
    EXPECT_TRUE(page.IsFilesChosen());
    page.rbFileTypes->click();

    // Pictures: JPG and PNG of its types; Archives: all; Audio: none; Video: the group alone
    // (its last type unchecked by hand).
    Toggle(Type(QStringLiteral("JPG")));
    Toggle(Type(QStringLiteral("PNG")));
    Toggle(Group(QStringLiteral("Archives")));
    Toggle(Group(QStringLiteral("Video")));
    // Every Video type is unchecked by hand. The assertion below confirms that its group stays
    // checked alone.
    for (const QModelIndex &t : page.TypeNodes())
        if (t.parent() == Group(QStringLiteral("Video")))
            Toggle(t);
    ASSERT_TRUE(CheckedNodes().count("Video/"));

    // Invert flips each type. As the expected set shows, a group then ends checked when some of
    // its types are: Video/ stays, Pictures/ stays for its remaining types, and Archives/ goes
    // with all of its types.
    page.actInvertSelection->trigger();
    std::set<std::string> expected = DeepGroupTypes(9);  // pictures
    expected.erase("JPG");
    expected.erase("PNG");
    for (const std::string &t : DeepGroupTypes(6))  // audio
        expected.insert(t);
    for (const std::string &t : DeepGroupTypes(10))  // video
        expected.insert(t);
    for (const std::string &t : DeepGroupTypes(7))  // databases
        expected.insert(t);
    for (const std::string &t : DeepGroupTypes(8))  // documents
        expected.insert(t);
    for (const char *g : {"Pictures/", "Audio/", "Video/", "Databases/", "Documents/"})
        expected.insert(g);
    EXPECT_EQ(CheckedNodes(), expected);

    page.actSelectAll->trigger();
    // Select All checks every type and all six groups.
    EXPECT_EQ(CheckedNodes().size(), DeepFileTypes.size() + 6);
    page.actInvertSelection->trigger();
    // Inverting a fully checked tree leaves nothing checked, groups included.
    EXPECT_TRUE(CheckedNodes().empty());
}

}  // namespace
