// The properties dialog's Data Streams page over the NTFS fixture, opened as the main window
// opens it: which files get the page, the rows with and without the record's system
// attributes, the bytes the hex view shows against the fixture script's record of each
// stream, and the save with its progress window, its messages and the source guard.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uHexGoTo.h"
#include "_shared_units/units/widgets/uProgress.h"
#include "engine/e_uGeneral.h"
#include "ui/uProperties.h"
#include "ui/uStatusBarClock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using plendor::test::WaitUntil;

// The fixture script's record of the NTFS image: "path[:stream]" -> (size, sha256).
struct TRecorded {
    // Minus one marks a path the script never recorded; Recorded returns this default when the
    // file cannot be opened or no row matches, and the tests assert a positive size before
    // trusting the hash.
    Int64 Size = -1;
    QByteArray Sha256;
};

// Scans the tab-separated record line by line and returns the first row whose first column equals
// the path exactly, taking the size from the second column and the hash from the fourth; the third
// column is never read.
TRecorded Recorded(const QString &path)
{
    QFile f(plendor::test::sourcePath(QStringLiteral("tests/fixtures/ntfs.files.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine().split('\t');
        // Rows with fewer than four columns are skipped, so a short or blank line cannot index
        // past the split.
        if (cols.size() > 3 && QString::fromUtf8(cols[0]) == path)
            return {cols[1].toLongLong(), cols[3]};
    }
    return {};
}

QByteArray Sha256(const QByteArray &bytes)
{
    // The digest is turned into hex text so it compares directly with the hash column of the
    // record, which Recorded keeps as raw bytes.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Each test gets a freshly opened main window with the properties dialog and progress window
// attached and the NTFS image mounted, analysed and browsed to its Documents folder.
class PropertiesStreams : public WindowOnFakeMachine {
protected:
    // The order matters: the base may skip the test, the window must exist before the dialog and
    // progress window are parented to it, and the Properties slot must point at the dialog before
    // any test asks the window to show properties.
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        if (!plendor::test::haveFixture(QStringLiteral("ntfs.img")))
            GTEST_SKIP() << "fixture ntfs.img missing";
        Open();
        dlg = new TfProperties(w.get());
        fProperties = dlg;
        fProgress = new TfProgress(w.get());
        // The lambda captures nothing, so it reads the global fProperties at each call; once
        // TearDown clears it, the slot returns false instead of touching a dialog.
        w->OpenSlots.Properties = [](const TPropertiesInfo &Info) {
            TClockPause pause;
            return fProperties && fProperties->ShowFor(Info);
        };
        ntfs = MountAnalysed(QStringLiteral("ntfs.img"));
        // MountAnalysed returns -1 when the mount or the root node fails, so this stops the test
        // before any lookup on a bad drive.
        ASSERT_GE(ntfs, 0);
    }

    // The chooser handler, the global dialog pointers and blnRecovering are reset so a test that
    // fails midway leaves nothing behind for the next one; the base TearDown runs last.
    void TearDown() override
    {
        SetFileChooserHandler(nullptr);
        fProgress = nullptr;
        fProperties = nullptr;
        blnRecovering = false;
        WindowOnFakeMachine::TearDown();
    }

    // Only a failed mount or a missing root node gives -1; the result of the Documents lookup is
    // not checked, so the drive number comes back even if that folder is not found.
    int MountAnalysed(const QString &fixture)
    {
        const int drive = Mount(fixture);
        if (drive < 0)
            return -1;
        TTreeNode *root = Folders.GetDriveRootNode(drive);
        if (!root)
            return -1;
        FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
        return drive;
    }

    // Linear search of the global file list by drive and exact name, returning the first match;
    // because only the bare name is compared, a file in Compressed is found by its last path
    // component alone.
    static int Entry(int drive, const QString &name)
    {
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == drive && Files.List[i].FileInfo.strName == name)
                return int(i);
        return -1;
    }

    // The entry must be a valid index into Files.List; nothing here checks it, and callers assert
    // Entry's result is non-negative first.
    static TPropertiesInfo FileRequest(int entry)
    {
        TPropertiesInfo i;
        i.PropertiesObject = poFile;
        i.FileNumber = entry;
        i.DriveNumber = Files.List[size_t(entry)].FileInfo.aDriveNumber;
        i.IsFileDeleted = Files.List[size_t(entry)].FileInfo.blnDeleted;
        return i;
    }

    // Shows the request through the main window with the Data Streams page active; During
    // runs while the dialog is open. False when the page is not there.
    bool ShowStreams(const TPropertiesInfo &info, const std::function<void(TfProperties &)> &During)
    {
        // The timer can only fire once an event loop runs, which here is inside the dialog that
        // ShowPropertiesForm opens; the lambda holds references to page and During, so it needs
        // ShowPropertiesForm to stay inside that loop until the timer has fired.
        bool page = false;
        QTimer::singleShot(0, dlg, [&] {
            // When the page is hidden, During is never called and false comes back, which the
            // callers' ASSERT_TRUE turns into a failure.
            page = dlg->pcMain->isTabVisible(ppADS);
            if (page) {
                dlg->SetActivePage(ppADS);
                During(*dlg);
            }
            // A failed ASSERT inside During only returns from During, so the dialog is still
            // closed here and ShowPropertiesForm can return.
            if (dlg->isVisible())
                dlg->reject();
        });
        w->ShowPropertiesForm(info);
        return page;
    }

    // (ID, name, type) of the list's rows.
    static QStringList Rows(TfProperties &p)
    {
        QStringList r;
        for (int i = 0; i < p.lvADS->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = p.lvADS->topLevelItem(i);
            // The size column (2) is left out, so an unnamed attribute reads with two spaces, as
            // in "0x80  $DATA".
            r << row->text(0) + u' ' + row->text(1) + u' ' + row->text(3);
        }
        return r;
    }

    // An empty name matches the unnamed attribute of the given type, so Row(p, QString()) finds
    // the main data stream once the box shows it.
    static QTreeWidgetItem *Row(TfProperties &p, const QString &name, const QString &type = QStringLiteral("$DATA"))
    {
        for (int i = 0; i < p.lvADS->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = p.lvADS->topLevelItem(i);
            if (row->text(1) == name && row->text(3) == type)
                return row;
        }
        return nullptr;
    }

    static bool Select(TfProperties &p, const QString &name, const QString &type = QStringLiteral("$DATA"))
    {
        QTreeWidgetItem *row = Row(p, name, type);
        if (!row)
            return false;
        p.lvADS->setCurrentItem(row);
        // Setting the current row is not taken as proof; the selection counts only if the dialog
        // itself then reports a stream index.
        return p.SelectedStream() >= 0;
    }

    // The whole stream as the viewer's read callback delivers it, in the viewer's pieces.
    static QByteArray ReadThroughViewer(TfProperties &p)
    {
        QByteArray all;
        const Int64 size = p.ADSViewer->FileSize();
        for (Int64 pos = 0; pos < size;) {
            const int count = int(std::min<Int64>(4096, size - pos));
            QByteArray piece(count, '\0');
            THexDelivered d;
            if (!p.ADSViewer->OnReadBuffer(piece.data(), count, d, pos) || d.BytesRead() != count)
                return {};
            all += piece;
            pos += count;
        }
        return all;
    }

    // The dialog is parented to the main window and is the same object as the global fProperties.
    TfProperties *dlg = nullptr;
    int ntfs = -1;
};

// ---- which files get the page, and its rows --------------------------------------------------

TEST_F(PropertiesStreams, RowsListNamedStreamsAndWithTheBoxTickedEveryAttribute)
{
    struct Case {
        const char *file;
        QStringList named;       // rows without the system attributes
        QStringList alsoTicked;  // some rows the ticked box adds
        const char *mainDataSize;
    };
    const Case cases[] = {
        {"with streams.txt",
         {QStringLiteral("0x80 thumbnail $DATA"), QStringLiteral("0x80 Zone.Identifier $DATA")},
         {QStringLiteral("0x10  $STANDARD_INFORMATION"), QStringLiteral("0x30  $FILE_NAME"), QStringLiteral("0x80  $DATA")},
         "5000"},
        {"deleted with stream.txt", {QStringLiteral("0x80 meta $DATA")}, {QStringLiteral("0x80  $DATA")}, "500"},
        {"Documents", {QStringLiteral("0x80 folderinfo $DATA")}, {QStringLiteral("0x90 $I30 $INDEX_ROOT")}, nullptr},
        // No named stream: the text until the box is ticked, then the unnamed data among the rest.
        {"old letter.txt", {}, {QStringLiteral("0x80  $DATA")}, "4000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const int entry = Entry(ntfs, QString::fromUtf8(c.file));
        ASSERT_GE(entry, 0);
        QStringList named, ticked;
        // The starting values are the opposite of what the ticked checks expect, so if the
        // callback never ran those checks fail.
        bool textShown = true, listShown = false, textShownTicked = true, listShownTicked = false;
        int width = 0;
        QString mainSize;
        ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
            width = p.width();
            named = Rows(p);
            textShown = p.stNoADS->isVisible();
            listShown = p.lvADS->isVisible();
            p.cbShowSystemADS->setChecked(true);
            ticked = Rows(p);
            textShownTicked = p.stNoADS->isVisible();
            listShownTicked = p.lvADS->isVisible();
            // The unnamed $DATA row only appears once the box is ticked; for the folder there is
            // none, mainSize stays empty, and its case passes nullptr so no size is compared.
            if (QTreeWidgetItem *row = Row(p, QString()))
                mainSize = row->text(2);
            // Unticking restores the box for the next case and for the final check that the box is
            // left cleared.
            p.cbShowSystemADS->setChecked(false);
        }));
        // 690 is the width the dialog takes with the page shown; the next test expects the default
        // width when it is hidden.
        EXPECT_EQ(width, 690);
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(textShown, c.named.isEmpty());
        EXPECT_EQ(listShown, !c.named.isEmpty());
        EXPECT_FALSE(textShownTicked);
        EXPECT_TRUE(listShownTicked);
        // The ticked list is checked with contains, so neither its order nor any extra rows it may
        // hold affect the result.
        for (const QString &row : c.named + c.alsoTicked)
            EXPECT_TRUE(ticked.contains(row)) << row.toStdString() << " in " << ticked.join(u'|').toStdString();
        if (c.mainDataSize)
            EXPECT_EQ(mainSize, FormatSize(false, QByteArray(c.mainDataSize).toLongLong()));
    }
    // The language file names the columns in the page's order.
    QStringList headers;
    // The dialog survives reject, so the headers are read from it after the last case.
    for (int c = 0; c < dlg->lvADS->columnCount(); ++c)
        headers << dlg->lvADS->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Size"),
                                    QStringLiteral("Type")}));
    // The box stays as the user left it for the next file.
    EXPECT_FALSE(dlg->cbShowSystemADS->isChecked());
}

TEST_F(PropertiesStreams, NoPageForACarvedOrLostAndFoundFileNorOnFat)
{
    // A second image is mounted so a FAT file from the same session can be offered to the dialog.
    const int fat = MountAnalysed(QStringLiteral("fat16.img"));
    ASSERT_GE(fat, 0);
    const int streams = Entry(ntfs, QStringLiteral("with streams.txt"));
    const int fatFile = Entry(fat, QStringLiteral("old letter.txt"));
    ASSERT_GE(streams, 0);
    ASSERT_GE(fatFile, 0);
    struct Case {
        const char *name;
        int entry;
        std::function<void(TFile &)> change;
    };
    const Case cases[] = {
        {"carved", streams, [](TFile &f) { f.FileInfo.aDeepAnalyse = true; }},
        {"in lost and found", streams, [](TFile &f) { f.ParentCluster = pcLostAndFound; }},
        {"synthetic entry", streams, [](TFile &f) { f.FileInfo.FirstCluster = pcLostAndFound; }},
        {"FAT", fatFile, [](TFile &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is copied before the change and put back after the checks; since the EXPECTs
        // do not stop the loop, every case restores it for the later cases and tests.
        const TFile kept = Files.List[size_t(c.entry)];
        c.change(Files.List[size_t(c.entry)]);
        int width = 0;
        // The page is absent here, so ShowStreams cannot be used; the timer just records the width
        // and closes the dialog.
        QTimer::singleShot(0, dlg, [&] {
            width = dlg->width();
            dlg->reject();
        });
        w->ShowPropertiesForm(FileRequest(c.entry));
        EXPECT_FALSE(dlg->pcMain->isTabVisible(ppADS));
        // The empty stream list shows the streams were not read at all, not merely hidden.
        EXPECT_TRUE(dlg->ADS.empty());
        EXPECT_EQ(width, dlg->iDefaultFormWidth);
        Files.List[size_t(c.entry)] = kept;
    }
    // The hex viewer's own record of the file gets the page.
    TPropertiesInfo byBuffer;
    // This request carries a copy of the file record instead of a list index; the two rows
    // expected are the two named streams of the first test's case.
    byBuffer.PropertiesObject = poFileByBuffer;
    byBuffer.aFile = Files.List[size_t(streams)];
    byBuffer.DriveNumber = ntfs;
    QStringList rows;
    EXPECT_TRUE(ShowStreams(byBuffer, [&](TfProperties &p) { rows = Rows(p); }));
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(PropertiesStreams, TheBoxKeepsTheSelectedStreamAndTheViewerOpen)
{
    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        // Before a row is chosen the viewer is hidden and saving is disabled.
        EXPECT_FALSE(p.ADSViewer->isVisible());
        EXPECT_FALSE(p.actADSSave->isEnabled());
        ASSERT_TRUE(Select(p, QStringLiteral("thumbnail")));
        const int selected = p.SelectedStream();
        EXPECT_TRUE(p.ADSViewer->isVisible());
        EXPECT_TRUE(p.cmbADSEncoding->isVisible());
        EXPECT_TRUE(p.actADSSave->isEnabled());
        // Toggling the box both ways rebuilds the list, yet the chosen named stream stays selected
        // and the viewer keeps its 2069 bytes.
        for (bool tick : {true, false}) {
            p.cbShowSystemADS->setChecked(tick);
            EXPECT_EQ(p.SelectedStream(), selected) << tick;
            EXPECT_TRUE(p.ADSViewer->isVisible()) << tick;
            EXPECT_EQ(p.ADSViewer->FileSize(), 2069) << tick;
        }
        // A system attribute selected goes when the box is cleared: nothing is selected.
        p.cbShowSystemADS->setChecked(true);
        // $FILE_NAME has no name and is only listed while the box is ticked, so clearing the box
        // removes the selected row.
        ASSERT_TRUE(Select(p, QString(), QStringLiteral("$FILE_NAME")));
        p.cbShowSystemADS->setChecked(false);
        EXPECT_EQ(p.SelectedStream(), -1);
        EXPECT_FALSE(p.ADSViewer->isVisible());
        EXPECT_FALSE(p.cmbADSEncoding->isVisible());
        EXPECT_FALSE(p.actADSSave->isEnabled());
    }));
}

TEST_F(PropertiesStreams, TheEncodingButtonOpensTheCodePageMenuAndItsChoiceLeavesTheComboAlone)
{
    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        ASSERT_TRUE(Select(p, QStringLiteral("thumbnail")));
        // The toolbar button is looked up through the action to confirm it is actually shown, not
        // only that the action exists.
        QWidget *button = p.tbADSMenu->widgetForAction(p.actADSEncoding);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        const int comboItem = p.cmbADSEncoding->currentIndex();
        const TATEncoding before = p.ADSViewer->TextEncoding();
        // The test relies on trigger returning while the menu stays open, so the active popup can
        // be inspected.
        p.actADSEncoding->trigger();
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no code-page menu opened";
        // The current entry is checked; another installed one is chosen.
        QAction *checked = nullptr, *other = nullptr;
        // The walk recurses into submenus through the std::function; each checked entry overwrites
        // the one before, and other keeps the first enabled checkable entry that is not checked.
        const std::function<void(QMenu *)> walk = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (a->isCheckable() && a->isChecked())
                    checked = a;
                else if (a->isCheckable() && a->isEnabled() && !other)
                    other = a;
            }
        };
        walk(menu);
        ASSERT_NE(checked, nullptr);
        // Each menu entry's data holds the encoding as an int, so the checked one must match the
        // viewer's encoding before the click.
        EXPECT_EQ(checked->data().toInt(), int(before));
        ASSERT_NE(other, nullptr);
        // The menu is closed first so triggering the other entry does not leave a popup behind.
        menu->close();
        other->trigger();
        EXPECT_EQ(int(p.ADSViewer->TextEncoding()), other->data().toInt());
        EXPECT_NE(p.ADSViewer->TextEncoding(), before);
        EXPECT_EQ(p.cmbADSEncoding->currentIndex(), comboItem);
    }));
}

// ---- the viewer --------------------------------------------------------------------------------

TEST_F(PropertiesStreams, TheViewerShowsEachStreamsRecordedBytes)
{
    struct Case {
        const char *file, *stream;  // resident, non-resident, deleted, compressed
    };
    const Case cases[] = {
        {"Documents/with streams.txt", "Zone.Identifier"},
        {"Documents/with streams.txt", "thumbnail"},
        {"Documents/deleted with stream.txt", "meta"},
        {"Compressed/with stream.txt", "big"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream);
        const QString path = QString::fromUtf8(c.file);
        // The record key is the file path, a colon, and the stream name.
        const TRecorded recorded = Recorded(path + u':' + QString::fromUtf8(c.stream));
        ASSERT_GT(recorded.Size, 0);
        const int entry = Entry(ntfs, path.section(u'/', -1));
        ASSERT_GE(entry, 0);
        ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
            ASSERT_TRUE(Select(p, QString::fromUtf8(c.stream)));
            // Sizes must agree before reading, otherwise ReadThroughViewer would walk a different
            // length than the record.
            ASSERT_EQ(p.ADSViewer->FileSize(), recorded.Size);
            const QByteArray bytes = ReadThroughViewer(p);
            EXPECT_EQ(Sha256(bytes), recorded.Sha256);
            // The viewer loads in the background; byte lookups are only made once loading has
            // finished.
            ASSERT_TRUE(WaitUntil([&] { return !p.ADSViewer->IsLoading(); }));
            // The first, middle and last byte are checked; for a 2069-byte stream these are 0,
            // 1034 and 2068.
            for (const Int64 at : {Int64(0), recorded.Size / 2, recorded.Size - 1}) {
                p.ADSViewer->GoToByte(at);
                ASSERT_TRUE(WaitUntil([&] { return !p.ADSViewer->IsLoading(); }));
                unsigned char b = 0;
                ASSERT_TRUE(p.ADSViewer->ByteAt(at, b)) << at;
                // The view's bytes are compared with the callback's bytes, whose hash already
                // matched the record, so both paths agree with the fixture.
                EXPECT_EQ(b, uchar(bytes[qsizetype(at)])) << at;
            }
        }));
    }
}

TEST_F(PropertiesStreams, TheReadCallbackWritesNoMoreThanAskedAndSaysWhatItDelivered)
{
    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        ASSERT_TRUE(Select(p, QStringLiteral("thumbnail")));
        const Int64 size = p.ADSViewer->FileSize();
        struct Case {
            Int64 pos;
            int count;
            int delivered;
        };
        // The view clamps its counts to the data; the callback holds to the count it is
        // given either way, and never pads a short delivery.
        const Case cases[] = {{0, 100, 100}, {size - 40, 100, 40}, {size, 100, 0}, {10, 0, 0}};
        for (const Case &c : cases) {
            // The 300-byte buffer is larger than any count, and the 0xAA fill shows any byte
            // written past what was delivered.
            QByteArray buffer(300, char(0xAA));
            THexDelivered d;
            const bool ok = p.ADSViewer->OnReadBuffer(buffer.data(), c.count, d, c.pos);
            EXPECT_EQ(ok, c.delivered > 0) << c.pos;
            EXPECT_EQ(d.BytesRead(), c.delivered) << c.pos;
            // Everything after the delivered bytes must still be 0xAA, including the gap up to the
            // count, so a short read is not padded.
            EXPECT_EQ(buffer.mid(c.delivered), QByteArray(300 - c.delivered, char(0xAA))) << c.pos;
        }
    }));
}

TEST_F(PropertiesStreams, SectorMarksOnlyForDataAttributes)
{
    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    // The drive's sector size is used so the expected marks follow whatever the image reports.
    const int bytesPerSector = Drives.List[size_t(ntfs)].BytesPerSector;
    struct Case {
        const char *name, *type;
        int bytesPerSector, linesPerSector;
    };
    const Case cases[] = {
        {"thumbnail", "$DATA", bytesPerSector, bytesPerSector / 16},
        {"Zone.Identifier", "$DATA", bytesPerSector, 0},  // below 700 bytes the view draws none
        {"", "$FILE_NAME", 0, 0},
        {"", "$STANDARD_INFORMATION", 0, 0},
    };
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        p.cbShowSystemADS->setChecked(true);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.type);
            ASSERT_TRUE(Select(p, QString::fromUtf8(c.name), QString::fromUtf8(c.type)));
            EXPECT_EQ(p.ADSViewer->BytesPerSector(), c.bytesPerSector);
            EXPECT_EQ(p.ADSViewer->LinesPerSector(), c.linesPerSector);
        }
        p.cbShowSystemADS->setChecked(false);
    }));
}

TEST_F(PropertiesStreams, HintsGiveTheTypeInDecimalAndExactSizesFrom1024Bytes)
{
    struct Case {
        Int64 size;
        QString hint;
    };
    // 1023 and 1024 sit on either side of the threshold; at or above it the hint is the exact byte
    // count.
    const Case cases[] = {{0, {}}, {1023, {}}, {1024, FormatBytes(1024)}, {5000000000LL, FormatBytes(5000000000LL)}};
    for (const Case &c : cases)
        EXPECT_EQ(TfProperties::StreamSizeHint(c.size), c.hint) << c.size;

    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        QTreeWidgetItem *thumbnail = Row(p, QStringLiteral("thumbnail"));
        QTreeWidgetItem *zone = Row(p, QStringLiteral("Zone.Identifier"));
        ASSERT_TRUE(thumbnail && zone);
        // The ID column's hint is the type in decimal: 0x80 is 128.
        EXPECT_EQ(thumbnail->toolTip(0), QStringLiteral("128"));
        EXPECT_EQ(thumbnail->toolTip(2), FormatBytes(2069));
        // An empty size hint here means, by the rule above, that the zone stream is under 1024
        // bytes.
        EXPECT_EQ(zone->toolTip(2), QString());
        EXPECT_EQ(thumbnail->toolTip(1), QString());
    }));
}

TEST_F(PropertiesStreams, GoToMovesTheViewerByByteSectorOrLine)
{
    // This finds the file in the Compressed folder, whose name is unique on the drive.
    const int entry = Entry(ntfs, QStringLiteral("with stream.txt"));
    ASSERT_GE(entry, 0);
    const int linesPerSector = Drives.List[size_t(ntfs)].BytesPerSector / 16;
    struct Case {
        int unit;
        const char *typed;
        Int64 top;
    };
    // Unit 0 is bytes, 1 sectors and 2 lines, all typed in decimal; 20007 lands on 20000, the
    // start of its 16-byte line (1250 × 16), 10 sectors give 10 × bytesPerSector, and 100 lines
    // give 1600.
    const Case cases[] = {{0, "20000", 20000}, {0, "20007", 20000}, {1, "10", 10 * linesPerSector * 16}, {2, "100", 1600}};
    ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
        ASSERT_TRUE(Select(p, QStringLiteral("big")));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            // As in ShowStreams, the timer fires inside the Go To dialog's own loop, which trigger
            // opens, and clicking Go closes it.
            QTimer::singleShot(0, &p, [&] {
                TfHexGoTo *goTo = p.HexGoTo();
                goTo->cmbBytes->setCurrentIndex(c.unit);
                goTo->cbHex->setChecked(false);
                goTo->edPosition->setText(QString::fromLatin1(c.typed));
                goTo->btnGo->click();
            });
            p.actADSGoTo->trigger();
            EXPECT_EQ(p.ADSViewer->PosOffset(), c.top);
        }
    }));
}

// ---- saving ------------------------------------------------------------------------------------

TEST_F(PropertiesStreams, SavedStreamsEqualTheRecordedBytes)
{
    // The folder and the saved files are removed when the test ends.
    QTemporaryDir out;
    struct Case {
        const char *file, *stream;
    };
    const Case cases[] = {
        {"Documents/with streams.txt", "thumbnail"},
        {"Documents/deleted with stream.txt", "meta"},
        {"Compressed/with stream.txt", "big"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream);
        const QString path = QString::fromUtf8(c.file);
        const TRecorded recorded = Recorded(path + u':' + QString::fromUtf8(c.stream));
        const int entry = Entry(ntfs, path.section(u'/', -1));
        ASSERT_GE(entry, 0);
        const QString target = out.filePath(QString::fromUtf8(c.stream) + QStringLiteral(".dat"));
        TFileChooseRequest asked;
        // The handler replaces the file dialog: it records what was asked and answers with the
        // target path.
        SetFileChooserHandler([&](const TFileChooseRequest &r) {
            asked = r;
            return QStringList{target};
        });
        // Cleared per case so the single expected message belongs to this save.
        messages.clear();
        ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
            ASSERT_TRUE(Select(p, QString::fromUtf8(c.stream)));
            p.actADSSave->trigger();
        }));
        EXPECT_TRUE(asked.Save);
        EXPECT_EQ(asked.DefaultSuffix, QStringLiteral("dat"));
        EXPECT_EQ(asked.FileName, QString::fromUtf8(c.stream));
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(Sha256(saved.readAll()), recorded.Sha256);
        // Exactly one message follows a completed save, the same text the next test expects when a
        // cancel is withdrawn and the file is written.
        EXPECT_EQ(messages, QStringList{s_Properties[46]});
        EXPECT_FALSE(blnRecovering);
    }
}

TEST_F(PropertiesStreams, AFailedCancelledOrRefusedSaveShowsNoSuccess)
{
    const int entry = Entry(ntfs, QStringLiteral("with streams.txt"));
    ASSERT_GE(entry, 0);
    QTemporaryDir out;
    // A "folder" that is a file: no user, root included, can create anything below it.
    QFile blocker(out.filePath(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The drive's path is the image file itself; its hash is taken now so the end of the test can
    // show no case wrote to it.
    const QString image = Drives.List[size_t(ntfs)].Drive;
    const QByteArray imageBefore = Sha256([&] {
        QFile f(image);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    struct Case {
        const char *name;
        QString target;
        TMsgButton answer;    // to the cancel's or the guard's question
        bool cancel;          // Cancel is clicked on the progress window
        bool written;         // the target holds the stream afterwards
        QString message;      // the last message; empty: none besides the question
    };
    const QString fine = out.filePath(QStringLiteral("thumb.dat"));
    // The answers: an unwritable target asks nothing and reports the create failure; a confirmed
    // cancel stops with no further message; a withdrawn cancel finishes and reports success; the
    // refused overwrite of the image says nothing more.
    const Case cases[] = {
        {"unwritable folder", out.filePath(QStringLiteral("not a folder/thumb.dat")), mbOK, false, false,
         QStringLiteral("creating")},
        {"cancel confirmed", fine, mbOK, true, false, {}},
        {"cancel withdrawn", fine, mbCancel, true, true, s_Properties[46]},
        {"onto the source, refused", image, mbNo, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(fine);
        SetFileChooserHandler([&](const TFileChooseRequest &) {
            if (c.cancel)
                QTimer::singleShot(0, fProgress, [] { fProgress->btnCancel->click(); });
            return QStringList{c.target};
        });
        QStringList questions;
        // Requests with only an OK button are plain messages and pass through unrecorded; every
        // other request is a question, counted here and given the case's answer.
        Answer = [&](const TMsgRequest &r) {
            if (r.Buttons == mbOK)
                return mbOK;
            questions << r.Text;
            return c.answer;
        };
        messages.clear();
        ASSERT_TRUE(ShowStreams(FileRequest(entry), [&](TfProperties &p) {
            ASSERT_TRUE(Select(p, QStringLiteral("thumbnail")));
            p.actADSSave->trigger();
        }));
        EXPECT_FALSE(blnRecovering);
        // Only the cancel click and the image as target raise a question, exactly one each.
        EXPECT_EQ(questions.size(), c.cancel || c.target == image ? 1 : 0);
        QStringList results;
        // The recorded messages include the questions, so they are taken out to leave only the
        // outcome.
        for (const QString &m : messages)
            if (!questions.contains(m))
                results << m;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(results.isEmpty()) << results.join(u'|').toStdString();
        } else {
            ASSERT_EQ(results.size(), 1);
            EXPECT_TRUE(results.first().startsWith(c.message)) << results.first().toStdString();
        }
        // Only the ordinary target is checked on disk; the other targets are either impossible to
        // create or the image.
        if (c.target == fine)
            EXPECT_EQ(QFile::exists(fine), c.written);
    }
    QFile after(image);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The image must be byte-for-byte unchanged after all cases, including the one that chose it
    // as the target.
    EXPECT_EQ(Sha256(after.readAll()), imageBefore);
}

}  // namespace
