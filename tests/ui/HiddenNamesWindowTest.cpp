// Names and a label off a disk that hold characters which hide, reorder or break text (a
// right-to-left override, zero-width characters, isolates, a line break), shown by the
// running window: wherever the window shows such a name it draws those characters as marks
// (VisibleMarks), so "photo<U+202E>gpj.exe" never reads as "photoexe.jpg"; the address box
// still goes to a folder by the path it shows and by the real one.
#include "MainWindowFixture.h"

#include "_shared_units/units/uPlainText.h"
#include "app/uPreviewWiring.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/Wait.h"
#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListTypes.h"
#include "ui/uProperties.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarInfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {

using plendor::test::WaitUntil;

constexpr int kWaitMs = 30000;

const QString kPhoto = QStringLiteral("photo\u202Egpj.exe");
const QString kZero = QStringLiteral("zero\u200Bwidth\u2060.txt");
const QString kLine = QStringLiteral("line\nbreak.txt");
const QString kFolder = QStringLiteral("Fold\u2067er\u2069");
const QString kLabel = QStringLiteral("TOP\nBOTTOM");

TfProperties *fProperties = nullptr;

class HiddenNamesWindow : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!plendor::test::HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                                       QStringLiteral("mmd")}))
            GTEST_SKIP() << "python3, mkfs.vfat or mtools is not installed";
        ASSERT_TRUE(images.isValid());
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        OpenWindow();
        InstallPreview(w.get());
        fProperties = new TfProperties(w.get());
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
    }
    void TearDown() override
    {
        if (!w)
            return;
        fProperties = nullptr;
        RemovePreview();
        CloseWindow();
    }

    // The volume the fixture script writes, mounted and analysed, its root shown in the list.
    bool OpenVolume()
    {
        const QString image = images.filePath(QStringLiteral("hidden.img"));
        const plendor::test::TToolRun r = plendor::test::RunTool(
            QStringLiteral("python3"), {plendor::test::sourcePath(QStringLiteral("tests/fixtures/make_hidden_names.py")), image});
        EXPECT_TRUE(r.Ok) << r.Err.toStdString();
        disk = r.Ok ? MountByCommand(image) : QPersistentModelIndex();
        if (!disk.isValid() || !Expand(disk) || DriveRootsBelow(disk).size() != 1)
            return false;
        root = DriveRootsBelow(disk).front();
        return Expand(root) && ShowFolder(root);
    }

    bool ShowFolder(const QPersistentModelIndex &Folder)
    {
        w->tvFolders->setCurrentIndex(Folder);
        return WaitUntil([&] { return !w->IsFunctionWorking && List()->Model()->rowCount() > 0; }, kWaitMs);
    }

    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    TfrPreview *Pane() const { return static_cast<TfrPreview *>(w->frPreview); }

    // The list's row of the found file named Name (as found); -1 when none.
    int RowOf(const QString &Name) const
    {
        List()->FlushPendingFiles();
        const TShownItems &items = List()->Model()->Items();
        for (size_t row = 0; row < items.size(); ++row)
            if (!Files.IsWrongNumber(items[row].FileNumber) && Files.List[size_t(items[row].FileNumber)].FileInfo.strName == Name)
                return int(row);
        return -1;
    }

    // What the current view shows as the name of the file named Name.
    QString ShownName(const QString &Name) const
    {
        const int row = RowOf(Name);
        if (row < 0)
            return QStringLiteral("(no row)");
        QAbstractItemView *view = List()->CurrentView();
        return view->model()->index(row, 0).data(Qt::DisplayRole).toString();
    }

    void Select(const QString &Name)
    {
        const int row = RowOf(Name);
        ASSERT_GE(row, 0);
        List()->SelectItem(List()->Model()->Items()[size_t(row)].FileNumber);
    }

    TTreeNode *FolderNode() const
    {
        for (int i = 0; i < Node(root)->Count(); ++i)
            if (Node(root)->Item(i)->Text == kFolder)
                return Node(root)->Item(i);
        return nullptr;
    }

    QTemporaryDir images;
    QPersistentModelIndex disk, root;  // the image's node, its partition's
};

// One place of the window: what the user reads there, and what it must be.
struct TPlace {
    const char *Name;
    std::function<QString()> Read;
    QString Expected;  // a part of what is read
};

TEST_F(HiddenNamesWindow, EveryPlaceShowsTheHiddenCharactersAsMarks)
{
    ASSERT_TRUE(OpenVolume());
    const auto InStyle = [&](int Style, const QString &Name) {
        List()->ChangeViewStyle(Style);
        const QString shown = ShownName(Name);
        List()->ChangeViewStyle(lvsDetails);
        return shown;
    };
    const std::vector<TPlace> places = {
        {"details view: a right-to-left override", [&] { return ShownName(kPhoto); }, QStringLiteral("photo<U+202E>gpj.exe")},
        {"details view: zero-width characters", [&] { return ShownName(kZero); },
         QStringLiteral("zero<U+200B>width<U+2060>.txt")},
        {"details view: a line break", [&] { return ShownName(kLine); }, QStringLiteral("line<U+000A>break.txt")},
        {"details view: a folder with isolates", [&] { return ShownName(kFolder); }, QStringLiteral("Fold<U+2067>er<U+2069>")},
        {"icon view", [&] { return InStyle(lvsIcons, kPhoto); }, QStringLiteral("photo<U+202E>gpj.exe")},
        {"thumbnail cards", [&] { return InStyle(lvsThumbnails, kPhoto); }, QStringLiteral("photo<U+202E>gpj.exe")},
        {"folder tree",
         [&] {
             TTreeNode *folder = FolderNode();
             return folder ? w->FolderModel->data(Index(folder), Qt::DisplayRole).toString() : QStringLiteral("(no node)");
         },
         QStringLiteral("Fold<U+2067>er<U+2069>")},
        {"folder tree: the volume's label", [&] { return w->FolderModel->data(root, Qt::DisplayRole).toString(); },
         QStringLiteral("TOP<U+000A>BOTTOM")},
        {"drive map tile",
         [&] {
             if (!w->actDiskManager->isChecked())
                 w->actDiskManager->trigger();
             auto *map = static_cast<TfrDiskManager *>(w->frDiskManager);
             WaitUntil([&] { return !map->PhysicalDrives.empty(); });
             QStringList texts;
             for (TfrDiskManagerDrive *band : map->PhysicalDrives)
                 for (int l = 0; l < int(band->Lines.size()); ++l)
                     for (int c = 0; c < int(band->Lines[size_t(l)].Cells.size()); ++c)
                         for (const TCellText &t : band->CellTexts(l, c, band->CellRect(l, c)))
                             texts << t.Text;
             return texts.join(u'|');
         },
         QStringLiteral("TOP<U+000A>BOTTOM")},
        {"status bar",
         [&] {
             Select(kPhoto);
             QStringList texts;
             WaitUntil([&] {
                 texts.clear();
                 for (int r = 0; r < StatusRows; ++r)
                     texts << w->frStatusBar->arCaptions[r]->text() << w->frStatusBar->arValues[r]->text();
                 return texts.join(u'|').contains(QStringLiteral("photo"));
             });
             return texts.join(u'|');
         },
         QStringLiteral("photo<U+202E>gpj.exe")},
        {"properties",
         [&] {
             Select(kPhoto);
             QString shown;
             QTimer::singleShot(0, fProperties, [&] {
                 shown = fProperties->edFileName->text();
                 fProperties->reject();
             });
             w->actProperties->trigger();
             return shown;
         },
         QStringLiteral("photo<U+202E>gpj.exe")},
        {"mail preview: the attachment's name",
         [&] {
             Select(QStringLiteral("letter.eml"));
             TfrPreviewMail *mail = Pane()->frPreview_main->frPreviewMail;
             if (!WaitUntil([&] { return mail->lvAttach->count() > 0; }, kWaitMs))
                 return QStringLiteral("(no attachment shown)");
             Picture(w.get(), "mail-attachment-hidden-name.png");
             return mail->lvAttach->item(0)->text();
         },
         QStringLiteral("pic<U+202E>gnp.exe")},
    };
    for (const TPlace &place : places) {
        SCOPED_TRACE(place.Name);
        const QString read = place.Read();
        EXPECT_TRUE(read.contains(place.Expected))
            << "read: " << read.toStdString() << "\nexpected in it: " << place.Expected.toStdString();
    }
    ASSERT_GE(RowOf(kPhoto), 0);
    List()->ChangeViewStyle(lvsDetails);
    Select(kPhoto);
    Picture(w.get(), "details-hidden-names.png");
    List()->ChangeViewStyle(lvsIcons);
    Picture(w.get(), "icons-hidden-names.png");
    List()->ChangeViewStyle(lvsDetails);
}

// The address box shows a folder's path with its marks, and going there by what it shows, or
// by the real path typed, finds the folder; a path that names nothing is still not found.
TEST_F(HiddenNamesWindow, TheAddressBoxGoesByTheShownPathAndByTheRealOne)
{
    ASSERT_TRUE(OpenVolume());
    TTreeNode *folder = FolderNode();
    ASSERT_NE(folder, nullptr);
    const QPersistentModelIndex at = Index(folder);
    ASSERT_TRUE(ShowFolder(at));
    const QString real = GetNodePath(folder);
    const QString shown = w->cbPath->currentText();
    EXPECT_EQ(shown.toStdString(), VisibleMarks(real).toStdString());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\\Fold<U+2067>er<U+2069>"))) << shown.toStdString();
    const struct {
        const char *Name;
        QString Typed;
        bool Found;
    } cases[] = {
        {"the path the box shows", shown, true},
        {"the real path", real, true},
        {"the shown path, one letter off", QString(shown).replace(QStringLiteral("<U+2069>"), QStringLiteral("<U+2068>")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(ShowFolder(root));
        questions.clear();
        w->cbPath->setEditText(c.Typed);
        w->actRefresh->trigger();
        WaitUntil([&] { return !w->IsFunctionWorking; });
        EXPECT_EQ(w->SelectedNode() == Node(at), c.Found);
        EXPECT_EQ(questions.isEmpty(), c.Found) << questions.join(u'\n').toStdString();
        if (!c.Found && !questions.isEmpty())
            EXPECT_TRUE(questions.last().contains(c.Typed)) << questions.last().toStdString();
    }
}

}  // namespace
