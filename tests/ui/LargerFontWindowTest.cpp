// The window under a larger interface font (a desktop's own font setting): the deep-analysis
// dialog's heading, the drive tiles' usage lines and the details view's headers hold their
// whole texts, as their sizes come from the font.
#include "tests/ui/WindowOnFakeMachine.h"

#include "ui/uDeepAnalyseMessage.h"
#include "ui/uFileListTexts.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListView>

namespace {

class LargerFont : public WindowOnFakeMachine, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        designed = QApplication::font();
        QFont larger = designed;
        larger.setPointSizeF(designed.pointSizeF() * GetParam());
        QApplication::setFont(larger);
    }
    void TearDown() override
    {
        QApplication::setFont(designed);
        WindowOnFakeMachine::TearDown();
    }
    static void Picture(QWidget *Widget, const QString &Name)
    {
        const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            Widget->grab().save(dir + u'/' + Name);
    }
    QFont designed;
};

TEST_P(LargerFont, TextsFitTheirFont)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    const QString scale = QString::number(GetParam());

    // The deep-analysis dialog: every line of its heading shows.
    {
        TfDeepAnalyseMessage dialog(w.get());
        dialog.show();
        QLabel *info = dialog.lblInfo;
        EXPECT_LE(info->heightForWidth(info->width()), info->height()) << "the heading's text is cut";
        Picture(&dialog, QStringLiteral("deep-analysis-font-%1.png").arg(scale));
        dialog.hide();
    }

    // The drives as tiles: each usage line ("... free of ...") fits beside the picture.
    w->SelectNode(Folders.GetRootGroupNode(ncMyComputer));
    w->actViewTile->trigger();
    auto *view = qobject_cast<QListView *>(List()->CurrentView());
    ASSERT_NE(view, nullptr);
    const QFontMetrics fm(view->font());
    int checked = 0;
    for (int row = 0; row < List()->Model()->rowCount(); ++row) {
        const int entry = List()->Model()->FileNumberAt(row);
        const QString usage = Files.IsWrongNumber(entry) ? QString() : DriveUsageText(Files.List[size_t(entry)].FileInfo.aDriveNumber);
        if (usage.isEmpty())
            continue;
        ++checked;
        // The picture (48) and its margins stand left of the text.
        const int room = view->visualRect(List()->Model()->index(row, 0)).width() - (6 + 48 + 6 + 2 + 5);
        EXPECT_LE(fm.horizontalAdvance(usage), room) << usage.toStdString();
    }
    EXPECT_GT(checked, 0);
    Picture(w.get(), QStringLiteral("drive-tiles-font-%1.png").arg(scale));

    // The details view of a folder: each header holds its caption and the sort arrow.
    TTreeNode *documents = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(image)) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    w->actViewDetails->trigger();
    auto *report = qobject_cast<QTreeView *>(List()->CurrentView());
    ASSERT_NE(report, nullptr);
    for (int c = 0; c < report->header()->count(); ++c)
        EXPECT_GE(report->columnWidth(c), report->header()->sectionSizeHint(c)) << "column " << c;
    Picture(w.get(), QStringLiteral("details-font-%1.png").arg(scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, LargerFont, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double> &i) { return i.param == 1.0 ? std::string("Designed") : std::string("HalfLarger"); });

}  // namespace
