// The hint of an item of the running window's file list: the mouse rests on a row and the
// list shows what GetFileHint says of it: type, size and, for a deleted file, its prognosis.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {

using plendor::test::WaitUntil;

// Rests the mouse on a point of the list's view as the hint system asks: a tooltip event.
void RestMouse(QAbstractItemView *view, const QPoint &at)
{
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

TEST_F(WindowOnFakeMachine, ListItemHintsTellAboutTheFileUnderTheMouse)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    ASSERT_NE(root, nullptr);
    TTreeNode *documents = FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    ASSERT_EQ(w->SelectedNode(), documents);
    QAbstractItemView *view = List()->CurrentView();

    auto rowOf = [&](const QString &name) {
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            if (List()->Model()->index(row, 0).data().toString() == name)
                return row;
        return -1;
    };
    const struct {
        const char *Name;
        qint64 Size;
        bool Deleted;
    } files[] = {
        {"old letter.txt", 4000, true},
        {"Überweisung März.txt", 1200, false},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.Name);
        const QString name = QString::fromUtf8(f.Name);
        const int row = rowOf(name);
        ASSERT_GE(row, 0);
        const int n = List()->Model()->FileNumberAt(row);
        ASSERT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, f.Deleted);
        const QModelIndex index = List()->Model()->index(row, 0);
        view->scrollTo(index);
        RestMouse(view, view->visualRect(index).center());
        ASSERT_TRUE(QToolTip::isVisible());
        // A live file exists; a deleted one has a prognosis of its recovery.
        const QString prognosis = f.Deleted ? Files.GetPrognosis(n) : e_Files[0];
        const QStringList lines = {QString(Main[13]).replace(QLatin1String("%s"), Files.GetType(name)),
                                   QString(Main[14]).replace(QLatin1String("%s"), FormatSize(false, f.Size)),
                                   QString(Main[15]).replace(QLatin1String("%s"), prognosis)};
        EXPECT_EQ(QToolTip::text(), PlainToolTip(lines.join(QStringLiteral("\r\n"))));
        if (f.Deleted) {
            EXPECT_NE(prognosis, e_Files[0]);
            EXPECT_FALSE(prognosis.isEmpty());
        }
        QToolTip::hideText();
    }
    // Where no item is, no hint shows (a hint that was showing goes).
    const QPoint empty = view->viewport()->rect().bottomRight() - QPoint(2, 2);
    ASSERT_FALSE(view->indexAt(empty).isValid());
    RestMouse(view, view->visualRect(List()->Model()->index(0, 0)).center());
    ASSERT_TRUE(QToolTip::isVisible());
    RestMouse(view, empty);
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
}

}  // namespace
