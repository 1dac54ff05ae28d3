// Names and a label off a disk that hold characters which hide, reorder or break text (a
// right-to-left override, zero-width characters, isolates, a line break), shown by the
// running window: wherever the window shows such a name it draws those characters as marks
// (VisibleMarks), so "photo<U+202E>gpj.exe" never reads as "photoexe.jpg"; names that differ
// only by such a character read apart, and so does a name that spells out a mark; a menu
// shows an "&" as itself; the address box still goes to a folder by the path it shows and by
// the real one.
#include "MainWindowFixture.h"

#include "_shared_units/units/uPlainText.h"
#include "app/uPreviewWiring.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/pane/uPreviewFullWindow.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/Wait.h"
#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListTypes.h"
#include "ui/uFind.h"
#include "preview/frames/uPreviewExe.h"
#include "ui/uProperties.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarInfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using plendor::test::WaitUntil;

// Timeout in milliseconds (30 s) for waits on the window's background work and previews; the
// WaitUntil calls that omit it use the helper's own default.
constexpr int kWaitMs = 30000;

// These names are compared as stored (FileInfo.strName, tree node Text), so each must match what
// the fixture script writes, character for character.
const QString kPhoto = QStringLiteral("photo\u202Egpj.exe");
const QString kZero = QStringLiteral("zero\u200Bwidth\u2060.txt");
const QString kLine = QStringLiteral("line\nbreak.txt");
const QString kFolder = QStringLiteral("Fold\u2067er\u2069");
// The volume's label, looked for at the root of the folder tree and in the drive map tiles.
const QString kLabel = QStringLiteral("TOP\nBOTTOM");

// The Properties slot set in SetUp is a captureless lambda, so it reaches the dialog through this
// file-scope pointer; while it is null the slot returns false.
TfProperties *fProperties = nullptr;

class HiddenNamesWindow : public ::testing::Test, protected MainWindowFixture {
protected:
    // Skips the whole test when the tools that build the disk image are missing, then opens the
    // window, installs the preview and wires the Properties action to the dialog made here.
    void SetUp() override
    {
        if (!plendor::test::HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                                       QStringLiteral("mmd")}))
            GTEST_SKIP() << "python3, mkfs.vfat or mtools is not installed";
        ASSERT_TRUE(images.isValid());
        // Set before OpenWindow, so the helper path is already in the environment when the window
        // starts.
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        OpenWindow();
        InstallPreview(w.get());
        fProperties = new TfProperties(w.get());
        // Any Properties request from the window goes to fProperties->ShowFor; the tests read
        // edFileName from the shown dialog and reject it.
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
    }
    void TearDown() override
    {
        // Returns at once when no window is open, as when SetUp skipped before OpenWindow.
        if (!w)
            return;
        // Cleared first, so the Properties slot no longer reaches the dialog while the preview is
        // removed and the window closes.
        fProperties = nullptr;
        RemovePreview();
        CloseWindow();
    }

    // The volume the fixture script writes (Kind: "" for the FAT disk, "lookalikes" for the
    // NTFS volume), mounted and analysed, its root shown in the list.
    bool OpenVolume(const QString &Kind = QString())
    {
        // Kind "" writes hidden.img and Kind "lookalikes" writes lookalikes.img, both in the
        // temporary directory.
        const QString image = images.filePath(Kind.isEmpty() ? QStringLiteral("hidden.img") : Kind + QStringLiteral(".img"));
        // The script gets its own path, then the kind if one is given, then the image path, which
        // is appended at the call below.
        QStringList args{plendor::test::sourcePath(QStringLiteral("tests/fixtures/make_hidden_names.py"))};
        if (!Kind.isEmpty())
            args << Kind;
        const plendor::test::TToolRun r = plendor::test::RunTool(QStringLiteral("python3"), args << image);
        // EXPECT rather than ASSERT because the method returns a bool; on failure disk becomes an
        // invalid index and the next check returns false.
        EXPECT_TRUE(r.Ok) << r.Err.toStdString();
        disk = r.Ok ? MountByCommand(image) : QPersistentModelIndex();
        if (!disk.isValid() || !Expand(disk))
            return false;
        // More than one root would leave it unclear which volume to show, so that case fails.
        const std::vector<QPersistentModelIndex> roots = DriveRootsBelow(disk);
        if (roots.size() > 1)
            return false;
        root = roots.empty() ? disk : roots.front();  // a volume without a partition table is its own root
        return Expand(root) && ShowFolder(root);
    }

    // Selects the folder in the tree and waits until the window is idle and the list holds at
    // least one row; an empty folder would therefore time out and return false.
    bool ShowFolder(const QPersistentModelIndex &Folder)
    {
        w->tvFolders->setCurrentIndex(Folder);
        return WaitUntil([&] { return !w->IsFunctionWorking && List()->Model()->rowCount() > 0; }, kWaitMs);
    }

    // The casts take frFileList and frPreview to be these concrete frame types.
    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    TfrPreview *Pane() const { return static_cast<TfrPreview *>(w->frPreview); }

    // The list's row of the found file named Name (as found); -1 when none.
    int RowOf(const QString &Name) const
    {
        // Files still pending are flushed first, so rows not yet added are found too.
        List()->FlushPendingFiles();
        const TShownItems &items = List()->Model()->Items();
        // Matches the stored name exactly, not the shown text, and skips rows whose FileNumber is
        // a wrong number; the first matching row wins.
        for (size_t row = 0; row < items.size(); ++row)
            if (!Files.IsWrongNumber(items[row].FileNumber) && Files.List[size_t(items[row].FileNumber)].FileInfo.strName == Name)
                return int(row);
        return -1;
    }

    // What the current view shows as the name of the file named Name.
    QString ShownName(const QString &Name) const
    {
        // The row comes from the list's own model and is used as is in the current view's model,
        // so both must keep the same row order.
        const int row = RowOf(Name);
        // A placeholder that holds none of the expected texts, so the check fails and shows it.
        if (row < 0)
            return QStringLiteral("(no row)");
        QAbstractItemView *view = List()->CurrentView();
        return view->model()->index(row, 0).data(Qt::DisplayRole).toString();
    }

    void Select(const QString &Name)
    {
        const int row = RowOf(Name);
        // An ASSERT here ends only this helper; the calling test goes on.
        ASSERT_GE(row, 0);
        List()->SelectItem(List()->Model()->Items()[size_t(row)].FileNumber);
    }

    TTreeNode *FolderNode() const
    {
        // Looks only at the root's direct children and returns the first whose text is exactly
        // kFolder.
        for (int i = 0; i < Node(root)->Count(); ++i)
            if (Node(root)->Item(i)->Text == kFolder)
                return Node(root)->Item(i);
        return nullptr;
    }

    QTemporaryDir images;
    // disk is the node of the mounted image; root is its single partition, or the disk itself when
    // it has none.
    QPersistentModelIndex disk, root;  // the image's node, its partition's
};

// One place of the window: what the user reads there, and what it must be.
struct TPlace {
    const char *Name;
    // Read may change the window (selection, view style, open panels), so places run in the order
    // listed.
    std::function<QString()> Read;
    // The check is contains, so Read may return more text than this.
    QString Expected;  // a part of what is read
};

TEST_F(HiddenNamesWindow, EveryPlaceShowsTheHiddenCharactersAsMarks)
{
    ASSERT_TRUE(OpenVolume());
    // Switches to the view style, reads the name, and goes back to details so the next place reads
    // the details view again.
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
             // trigger toggles a checkable action, so it is called only while the disk manager is
             // off; once on, it stays on for the places that follow.
             if (!w->actDiskManager->isChecked())
                 w->actDiskManager->trigger();
             auto *map = static_cast<TfrDiskManager *>(w->frDiskManager);
             // The wait's result is ignored; with no drive band the joined text is empty and the
             // check fails.
             WaitUntil([&] { return !map->PhysicalDrives.empty(); });
             QStringList texts;
             // Every cell text of every line of every drive band is joined with '|', so the label
             // may appear in any cell.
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
             // The status bar fills in after the selection, so its captions and values are reread
             // on each poll until they mention "photo".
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
             // Queued before trigger, so it runs at the first event loop pass after that, such as
             // one run while the dialog is shown; it reads the name field and rejects, which lets
             // trigger return.
             QTimer::singleShot(0, fProperties, [&] {
                 shown = fProperties->edFileName->text();
                 fProperties->reject();
             });
             w->actProperties->trigger();
             return shown;
         },
         QStringLiteral("photo<U+202E>gpj.exe")},
        {"program preview: the heading",
         [&] {
             Select(kPhoto);
             QLabel *name = Pane()->frPreview_main->frPreviewExe->lblName;
             // With no heading within the timeout the placeholder is returned and the check fails.
             if (!WaitUntil([&] { return !name->text().isEmpty(); }, kWaitMs))
                 return QStringLiteral("(no program preview)");
             Picture(w.get(), "program-preview-hidden-name.png");
             return name->text();
         },
         QStringLiteral("photo<U+202E>gpj.exe")},
        {"full-window preview: the heading",
         [&] {
             Select(kPhoto);
             // The full-window action is enabled only once a preview exists; the wait's result is
             // ignored.
             WaitUntil([&] { return w->actPreviewFullScreen->isEnabled(); }, kWaitMs);
             // The full window already exists as a child of the main window, so it is found before
             // the action shows it.
             auto *full = w->findChild<TfPreviewFullWindow *>();
             if (!full)
                 return QStringLiteral("(no full window)");
             QString heading;
             // Queued like the Properties read: it waits for the header to show its bracketed
             // name, keeps that text and closes the window with done(0).
             QTimer::singleShot(0, full, [&] {
                 WaitUntil([&] { return full->frPreview->lblHeader->text().contains(u'['); }, kWaitMs);
                 heading = full->frPreview->lblHeader->text();
                 full->done(0);
             });
             w->actPreviewFullScreen->trigger();
             return heading;
         },
         QStringLiteral("[photo<U+202E>gpj.exe]")},
        {"mail preview: the subject",
         [&] {
             // letter.eml on the disk carries a subject and an attachment name with a
             // right-to-left override.
             Select(QStringLiteral("letter.eml"));
             TfrPreviewMail *mail = Pane()->frPreview_main->frPreviewMail;
             if (!WaitUntil([&] { return !mail->edSubject->text().isEmpty(); }, kWaitMs))
                 return QStringLiteral("(no subject shown)");
             return mail->edSubject->text();
         },
         QStringLiteral("Holiday pic <U+202E>gnp.exe")},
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
    // The screenshots below need the photo row, so its absence stops the test here.
    ASSERT_GE(RowOf(kPhoto), 0);
    List()->ChangeViewStyle(lvsDetails);
    Select(kPhoto);
    Picture(w.get(), "details-hidden-names.png");
    List()->ChangeViewStyle(lvsIcons);
    Picture(w.get(), "icons-hidden-names.png");
    // The thumbnail screenshot is taken only when a screenshot folder is set.
    if (!qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR").isEmpty()) {
        // The program's card and the mail's card, drawn by the list's thumbnails.
        List()->ChangeViewStyle(lvsThumbnails);
        auto received = [&](const QString &Name) {
            const int row = RowOf(Name);
            // False while the row is missing or its thumbnail has not arrived.
            return row >= 0 && Files.List[size_t(List()->Model()->Items()[size_t(row)].FileNumber)].FileInfo.Thumbnail().Received;
        };
        WaitUntil([&] { return received(kPhoto) && received(QStringLiteral("letter.eml")); }, kWaitMs);
        // Gives the received thumbnails time to be drawn before the picture.
        QTest::qWait(300);
        Picture(w.get(), "thumbnails-hidden-names.png");
    }
    // Leaves the list in details view.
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
    // real is the node's path with the raw characters; shown is what the address box holds, which
    // must be exactly VisibleMarks of real.
    const QString real = GetNodePath(folder);
    const QString shown = w->cbPath->currentText();
    EXPECT_EQ(shown.toStdString(), VisibleMarks(real).toStdString());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\\Fold<U+2067>er<U+2069>"))) << shown.toStdString();
    // Each case types a path from the root and says whether the folder must be reached.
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
        // Starting from the root each time means reaching the folder can only come from the typed
        // path.
        ASSERT_TRUE(ShowFolder(root));
        questions.clear();
        w->cbPath->setEditText(c.Typed);
        // The test relies on Refresh going to the path typed in the box.
        w->actRefresh->trigger();
        WaitUntil([&] { return !w->IsFunctionWorking; });
        EXPECT_EQ(w->SelectedNode() == Node(at), c.Found);
        // A found path must raise no message; a missing one must raise at least one.
        EXPECT_EQ(questions.isEmpty(), c.Found) << questions.join(u'\n').toStdString();
        if (!c.Found && !questions.isEmpty())
            EXPECT_TRUE(questions.last().contains(VisibleMarks(c.Typed))) << questions.last().toStdString();
    }
}

// Beside a folder that spells out a mark, the path the address box shows for either folder
// goes to that folder.
TEST_F(HiddenNamesWindow, TheAddressBoxGoesWhereItsPathShowsBesideASpelledMark)
{
    ASSERT_TRUE(OpenVolume());
    const struct {
        // Name is the stored folder name; Shown is the end of the path the box must show for it.
        QString Name, Shown;
    } folders[] = {
        {QStringLiteral("d<U+200B>"), QStringLiteral("\\d<U+003C>U+200B>")},
        {QStringLiteral("d\u200B"), QStringLiteral("\\d<U+200B>")},
    };
    for (const auto &f : folders) {
        SCOPED_TRACE(f.Shown.toStdString());
        TTreeNode *folder = nullptr;
        // No break, so the last child with that exact text is kept.
        for (int i = 0; i < Node(root)->Count(); ++i)
            if (Node(root)->Item(i)->Text == f.Name)
                folder = Node(root)->Item(i);
        ASSERT_NE(folder, nullptr);
        const QPersistentModelIndex at = Index(folder);
        ASSERT_TRUE(ShowFolder(at));
        const QString shown = w->cbPath->currentText();
        EXPECT_TRUE(shown.endsWith(f.Shown)) << shown.toStdString();
        // Going back to the root and typing the shown path must select that folder again without
        // any message.
        ASSERT_TRUE(ShowFolder(root));
        questions.clear();
        w->cbPath->setEditText(shown);
        w->actRefresh->trigger();
        WaitUntil([&] { return !w->IsFunctionWorking; });
        EXPECT_EQ(w->SelectedNode(), Node(at));
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
    }
}

// A search that finds nothing says so in a message titled with the folder's name: the title
// shows the name's marks.
TEST_F(HiddenNamesWindow, TheNoMatchMessageTitlesTheFolderWithItsMarks)
{
    ASSERT_TRUE(OpenVolume());
    TTreeNode *folder = FolderNode();
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(ShowFolder(Index(folder)));
    QStringList titles;
    // Records each message's caption and answers OK when offered, otherwise the default button.
    Answer = [&](const TMsgRequest &r) {
        titles << r.Caption;
        return (r.Buttons & mbOK) ? mbOK : r.Default;
    };
    // Runs once the Find action has shown its dialog; an ASSERT here ends only this lambda.
    QTimer::singleShot(0, w.get(), [] {
        ASSERT_TRUE(fFind && fFind->isVisible());
        // A text no file on the disk matches, so the search ends with the no-match message.
        fFind->cmbText->setEditText(QStringLiteral("no name is like this one"));
        fFind->btnFind->click();
    });
    w->actFindFile->trigger();
    // Waits for the search to end and for at least one message.
    const bool said = WaitUntil([&] { return !blnSearching && !titles.isEmpty(); }, kWaitMs);
    const QString title = titles.value(0);
    // Reset before the ASSERT below can end the test, so the handler does not outlive the local
    // titles it writes to.
    Answer = nullptr;
    ASSERT_TRUE(said) << "no message that nothing was found";
    EXPECT_TRUE(title.contains(QStringLiteral("Fold<U+2067>er<U+2069>"))) << title.toStdString();
}

// The Back and Forward history menus show a folder's name as it stands: an "&" in it is no
// shortcut mark.
TEST_F(HiddenNamesWindow, TheHistoryMenusShowAnAmpersandAsItself)
{
    ASSERT_TRUE(OpenVolume());
    TTreeNode *rd = nullptr;
    for (int i = 0; i < Node(root)->Count(); ++i)
        if (Node(root)->Item(i)->Text == QStringLiteral("R&D"))
            rd = Node(root)->Item(i);
    ASSERT_NE(rd, nullptr);
    ASSERT_TRUE(ShowFolder(Index(rd)));
    // Going back to the root puts R&D into the navigation history.
    w->tvFolders->setCurrentIndex(root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }, kWaitMs));
    // Both history menus are checked.
    for (QMenu *menu : {w->pmNavigate, w->miNavigate}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        QStringList texts;
        // Only actions carrying data are taken as history entries.
        for (const QAction *a : menu->actions())
            if (a->data().isValid())
                texts << a->text();
        // Qt reads a single '&' as a mnemonic mark, so the name must be shown with the '&'
        // doubled.
        EXPECT_TRUE(texts.contains(QStringLiteral("R&&D"))) << texts.join(u'|').toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("R&D"))) << texts.join(u'|').toStdString();
        // mnemonic is empty only when the text has no shortcut letter, which holds once every '&'
        // is doubled.
        for (const QString &t : texts)
            EXPECT_TRUE(QKeySequence::mnemonic(t).isEmpty()) << t.toStdString();
    }
    if (!qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR").isEmpty()) {
        w->pmNavigate->popup(w->mapToGlobal(QPoint(40, 80)));
        WaitUntil([&] { return w->pmNavigate->isVisible(); });
        QTest::qWait(200);
        Picture(w->pmNavigate, "history-menu-ampersand.png");
        w->pmNavigate->hide();
    }
}

// Names that differ only by a character that draws nothing, or by a no-break space for a
// space, or by a lone surrogate, read apart in the list and in Properties.
TEST_F(HiddenNamesWindow, TwinsReadApartInTheListAndInProperties)
{
    ASSERT_TRUE(OpenVolume());
    const QString smile = QStringLiteral("\U0001F600");
    // Builds a string from raw UTF-16 units, so a lone surrogate can be written, which a literal
    // cannot hold.
    auto units = [](std::initializer_list<char16_t> List) {
        return QString(reinterpret_cast<const QChar *>(std::data(List)), qsizetype(List.size()));
    };
    const struct {
        QString Name, Shown;
    } twins[] = {
        {QStringLiteral("twin.txt"), QStringLiteral("twin.txt")},
        {QStringLiteral("twin\u034F.txt"), QStringLiteral("twin<U+034F>.txt")},
        {QStringLiteral("twin\uFE0F.txt"), QStringLiteral("twin<U+FE0F>.txt")},
        {QStringLiteral("twin\U000E0001.txt"), QStringLiteral("twin<U+E0001>.txt")},
        {QStringLiteral("twin") + units({0xD800}) + QStringLiteral(".txt"), QStringLiteral("twin<U+D800>.txt")},
        {QStringLiteral("twin") + units({0xDC00}) + QStringLiteral(".txt"), QStringLiteral("twin<U+DC00>.txt")},
        {QStringLiteral("twin\u17B4.txt"), QStringLiteral("twin<U+17B4>.txt")},
        {QStringLiteral("twin\u180B.txt"), QStringLiteral("twin<U+180B>.txt")},
        {QStringLiteral("tw in.txt"), QStringLiteral("tw in.txt")},
        {QStringLiteral("tw\u00A0in.txt"), QStringLiteral("tw<U+00A0>in.txt")},
        {smile + smile + QStringLiteral(".txt"), smile + smile + QStringLiteral(".txt")},
        {smile + QStringLiteral("\u200D") + smile + QStringLiteral(".txt"), smile + QStringLiteral("<U+200D>") + smile + QStringLiteral(".txt")},
    };
    for (const auto &t : twins) {
        SCOPED_TRACE(t.Shown.toStdString());
        // Both the list name and the Properties field must equal Shown exactly, not only contain
        // it.
        EXPECT_EQ(ShownName(t.Name).toStdString(), t.Shown.toStdString());
        Select(t.Name);
        QString properties;
        QTimer::singleShot(0, fProperties, [&] {
            properties = fProperties->edFileName->text();
            fProperties->reject();
        });
        w->actProperties->trigger();
        EXPECT_EQ(properties.toStdString(), t.Shown.toStdString());
    }
    List()->ChangeViewStyle(lvsDetails);
    Select(twins[0].Name);
    Picture(w.get(), "details-twins.png");
}

// On NTFS a name may spell out a mark: it never reads as the name whose character the mark
// stands for, in the list or in Properties.
TEST_F(HiddenNamesWindow, ANameThatSpellsAMarkReadsApartFromTheMarkedName)
{
    // The NTFS volume needs these tools besides the ones checked in SetUp.
    if (!plendor::test::HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp")}))
        GTEST_SKIP() << "mkntfs or ntfscp is not installed";
    ASSERT_TRUE(OpenVolume(QStringLiteral("lookalikes")));
    // spelled holds the six characters "<U+200B>" as text; hidden holds the zero-width space
    // itself.
    const QString spelled = QStringLiteral("a<U+200B>.txt"), hidden = QStringLiteral("a\u200B.txt");
    const QString shownSpelled = ShownName(spelled), shownHidden = ShownName(hidden);
    EXPECT_EQ(shownHidden.toStdString(), "a<U+200B>.txt");
    // The spelled '<' becomes <U+003C>, so the two names never read the same.
    EXPECT_EQ(shownSpelled.toStdString(), "a<U+003C>U+200B>.txt");
    EXPECT_NE(shownSpelled, shownHidden);
    Select(spelled);
    QString properties;
    QTimer::singleShot(0, fProperties, [&] {
        properties = fProperties->edFileName->text();
        fProperties->reject();
    });
    w->actProperties->trigger();
    // Properties must show the spelled name with the same escape as the list.
    EXPECT_EQ(properties.toStdString(), "a<U+003C>U+200B>.txt");
    List()->ChangeViewStyle(lvsDetails);
    Picture(w.get(), "details-spelled-mark.png");
}

}  // namespace
