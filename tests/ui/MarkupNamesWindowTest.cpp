// Names and labels off a disk that look like markup, shown by the running window: each names
// a picture twice, a plain file and a FIFO of the folder the program runs in. On every road
// where the window shows such text (the file list's hints for a file's type, a name cut under
// its icon, a folder and a deleted file; the recovery list's hint; the properties; the
// Back and Forward hints; the saving page; the message about a cut image) nothing is opened,
// the window answers while it shows the text, and the user reads the markup as characters.
// No guard lies beneath here (the program installs one at start-up, InertTextTest): each
// widget must show the text plain by itself.
#include "MainWindowFixture.h"

#include "_shared_units/units/widgets/uMessageBoxes.h"
#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveProgress.h"
#include "tests/support/BaitFolder.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/Wait.h"
#include "tests/ui/WizardDriver.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListTypes.h"
#include "ui/uProperties.h"
#include "ui/uRecoveryList.h"
#include "ui/uRecoveryListModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

using plendor::test::TBaitFolder;
using plendor::test::WaitUntil;

const QString kMark = QStringLiteral("<img src=bait><img src=fifo>");

// What a user reads in a tip: its text laid out as the tip lays it out.
QString Read(const QString &Tip)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(Tip))
        doc.setHtml(Tip);
    else
        doc.setPlainText(Tip);
    return doc.toPlainText();
}

// Rests the mouse on a point of a widget as the hint system asks: a tooltip event.
void RestMouse(QWidget *Widget, const QPoint &At)
{
    QHelpEvent event(QEvent::ToolTip, At, Widget->mapToGlobal(At));
    QApplication::sendEvent(Widget, &event);
}

// The window answers an event posted to it.
bool AnswersPostedEvent(QObject *Window)
{
    bool answered = false;
    QTimer::singleShot(0, Window, [&] { answered = true; });
    return plendor::test::WaitFor("an event posted to the window", [&] { return answered; });
}

class MarkupNamesWindow : public WizardWindowFixture {
protected:
    void SetUp() override
    {
        if (!plendor::test::HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                                       QStringLiteral("mmd"), QStringLiteral("mdel"), QStringLiteral("mkntfs")}))
            GTEST_SKIP() << "python3, mkfs.vfat, mtools or mkntfs is not installed";
        ASSERT_TRUE(baits.Ok());
        ASSERT_TRUE(images.isValid() && target.isValid());
        // The names hold symbols a folder of Windows may not: written with them replaced.
        WizardWindowFixture::SetUp();
        properties = new TfProperties(w.get());
        fProperties = properties;
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
    }
    void TearDown() override
    {
        if (!w)
            return;
        fProperties = nullptr;
        Master_Recovery_CanReplaceSymbols = false;
        WizardWindowFixture::TearDown();
    }

    // An image the fixture script writes ("fat" or "ntfs"); empty when it failed.
    QString MakeImage(const QString &Kind)
    {
        const QString image = images.filePath(Kind + QStringLiteral(".img"));
        const plendor::test::TToolRun r = plendor::test::RunTool(
            QStringLiteral("python3"),
            {plendor::test::sourcePath(QStringLiteral("tests/fixtures/make_markup_names.py")), Kind, image});
        EXPECT_TRUE(r.Ok) << r.Err.toStdString();
        return r.Ok ? image : QString();
    }

    // The FAT volume mounted and analysed, its root shown in the list.
    bool OpenVolume()
    {
        const QString image = MakeImage(QStringLiteral("fat"));
        root = image.isEmpty() ? QPersistentModelIndex() : MountByCommand(image);
        if (!root.isValid() || !Expand(root))
            return false;
        w->tvFolders->setCurrentIndex(root);
        return WaitUntil([&] { return !w->IsFunctionWorking && List()->Model()->rowCount() > 0; });
    }

    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    TfrRecoveryList *Recovery() const { return static_cast<TfrRecoveryList *>(w->frRecoveryList); }

    int RowOf(const QString &Start) const
    {
        List()->FlushPendingFiles();
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            if (List()->Model()->index(row, 0).data().toString().startsWith(Start))
                return row;
        return -1;
    }

    // The hint the file list shows for the row whose name starts with Start.
    QString ListHint(const QString &Start)
    {
        const int row = RowOf(Start);
        if (row < 0)
            return QStringLiteral("(no row %1)").arg(Start);
        QAbstractItemView *view = List()->CurrentView();
        const QModelIndex index = List()->Model()->index(row, 0);
        view->scrollTo(index);
        QToolTip::hideText();
        RestMouse(view->viewport(), view->visualRect(index).center());
        return QToolTip::isVisible() ? QToolTip::text() : QStringLiteral("(no hint)");
    }

    void SelectRow(const QString &Start)
    {
        const int row = RowOf(Start);
        ASSERT_GE(row, 0) << Start.toStdString();
        List()->SelectionModel()->setCurrentIndex(List()->Model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // The hint of the tool button that shows Action.
    QString ButtonHint(QAction *Action)
    {
        for (QToolButton *b : w->findChildren<QToolButton *>())
            if (b->defaultAction() == Action && b->isVisible()) {
                QToolTip::hideText();
                RestMouse(b, b->rect().center());
                return QToolTip::isVisible() ? QToolTip::text() : QStringLiteral("(no hint)");
            }
        return QStringLiteral("(no button)");
    }

    TBaitFolder baits;
    QTemporaryDir images, target;
    QPersistentModelIndex root;
    TfProperties *properties = nullptr;
};

// One road: what it does in the window and what the user then reads there.
struct TRoad {
    const char *Name;
    std::function<QString()> Show;
    QString Expected;  // a part of what is read
};

TEST_F(MarkupNamesWindow, NamesOffTheDiskShowAsTextAndOpenNothing)
{
    ASSERT_TRUE(OpenVolume());
    QString savingLine;
    Qt::TextFormat savingFormat = Qt::AutoText;
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
        if (savingLine.isEmpty()) {
            QTest::qWait(450);  // the page refreshes the name every 400 ms
            const QLabel *l = fRecoveryMaster->frmSaveProgress->lblRecoveryFile;
            savingLine = l->toolTip().isEmpty() ? l->text() : Read(l->toolTip());
            savingFormat = l->textFormat();
            EXPECT_TRUE(AnswersPostedEvent(fRecoveryMaster));
            Picture(fRecoveryMaster, "saving-page-markup-name.png");
        }
        return recovery(n, ads, name, below, replace, copies);
    };
    const QString type = QStringLiteral("t.") + kMark + QStringLiteral("<img src=BAIT><img src=FIFO>");
    const QString folder = QStringLiteral("d") + kMark;
    const QString inner = QStringLiteral("i") + kMark + QStringLiteral(".txt");
    const QString cut = QStringLiteral("c") + kMark;
    // The folder's node below the volume's root, or null.
    const auto FolderNode = [&]() -> TTreeNode * {
        TTreeNode *d = nullptr;
        for (int i = 0; i < Node(root)->Count(); ++i)
            if (Node(root)->Item(i)->Text == folder)
                d = Node(root)->Item(i);
        return d;
    };
    const std::vector<TRoad> roads = {
        {"file list hint: the type made from the extension",
         [&] { return Read(ListHint(type)); }, Files.GetType(type)},
        {"file list hint: a deleted file", [&] { return Read(ListHint(QStringLiteral("x."))); },
         Files.GetType(QStringLiteral("x.") + kMark + QStringLiteral("<img src=BAIT><img src=FIFO>"))},
        {"file list hint: a folder", [&] { return Read(ListHint(folder)); }, inner},
        {"file list hint: a name cut under its icon",
         [&] {
             List()->ChangeViewStyle(lvsIcons);
             const QString hint = Read(ListHint(cut));
             List()->ChangeViewStyle(lvsDetails);
             return hint;
         },
         cut + QStringLiteral(" and a long name")},
        {"recovery list hint",
         [&] {
             SelectRow(type);
             w->actAddToRecoveryList->trigger();
             QAbstractItemView *view = Recovery()->CurrentView();
             if (Recovery()->Model()->rowCount() != 1)
                 return QStringLiteral("(%1 rows)").arg(Recovery()->Model()->rowCount());
             QToolTip::hideText();
             RestMouse(view->viewport(), view->visualRect(Recovery()->Model()->index(0, 0)).center());
             return QToolTip::isVisible() ? Read(QToolTip::text()) : QStringLiteral("(no hint)");
         },
         Files.GetType(type)},
        {"properties: the name and its hint",
         [&] {
             SelectRow(cut);
             QString shown;
             QTimer::singleShot(0, properties, [&] {
                 QLineEdit *name = properties->edFileName;
                 RestMouse(name, name->rect().center());
                 shown = name->text() + u'|' + (QToolTip::isVisible() ? Read(QToolTip::text()) : QString());
                 EXPECT_TRUE(AnswersPostedEvent(properties));
                 properties->reject();
             });
             w->actProperties->trigger();
             return shown;
         },
         cut},
        {"Back and Forward hints",
         [&] {
             TTreeNode *d = FolderNode();
             if (!d)
                 return QStringLiteral("(no folder node)");
             w->SelectNode(d);
             WaitUntil([&] { return !w->IsFunctionWorking; });
             w->SelectNode(Node(root));
             WaitUntil([&] { return !w->IsFunctionWorking; });
             const QString back = Read(ButtonHint(w->actNavigateBack));
             w->actNavigateBack->trigger();
             WaitUntil([&] { return !w->IsFunctionWorking; });
             return back + u'|' + Read(ButtonHint(w->actNavigateForward));
         },
         folder},
        {"saving page",
         [&] {
             TTreeNode *d = FolderNode();
             if (!d)
                 return QStringLiteral("(no folder node)");
             w->tvFolders->setCurrentIndex(Index(d));
             WaitUntil([&] { return !w->IsFunctionWorking; });
             if (!w->acttvFoldersRecovery->isEnabled())
                 return QStringLiteral("(recovery not enabled)");
             RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) { AnswerSaveInto(m, target.path()); });
             EXPECT_EQ(fRecoveryMaster->LastSummary.Written, 1);
             EXPECT_EQ(savingFormat, Qt::PlainText);
             return savingLine;
         },
         inner},
    };
    for (const TRoad &road : roads) {
        SCOPED_TRACE(road.Name);
        const QString read = road.Show();
        EXPECT_TRUE(read.contains(road.Expected)) << "read: " << read.toStdString() << "\nexpected in it: "
                                                  << road.Expected.toStdString();
        EXPECT_TRUE(AnswersPostedEvent(w.get()));
        EXPECT_EQ(baits.Opened().join(u' ').toStdString(), "") << "the window opened what a name names";
        QToolTip::hideText();
    }
    RecoveryMasterLink.OnRecovery = recovery;
}

// Mounting an image cut inside a volume whose label is markup: the message quotes the label
// as text, in a real message box that stays answering.
TEST_F(MarkupNamesWindow, TheCutImageMessageQuotesTheLabelAsText)
{
    const QString image = MakeImage(QStringLiteral("ntfs"));
    ASSERT_FALSE(image.isEmpty());
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    Answer = [&](const TMsgRequest &Request) {
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            format = box->textFormat();
            (void)box->grab();
            EXPECT_TRUE(AnswersPostedEvent(box));
            Picture(box, "cut-image-markup-label.png");
            box->accept();
        });
        return ShowMessageBox(Request, w.get());
    };
    ASSERT_TRUE(MountByCommand(image).isValid());
    Answer = nullptr;
    EXPECT_TRUE(shown.contains(QStringLiteral("(") + kMark + QStringLiteral(")"))) << shown.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(baits.Opened().join(u' ').toStdString(), "") << "the message opened what the label names";
}

}  // namespace
