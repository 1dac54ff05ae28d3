// The documents and workbooks of preview-documents.img previewed the way the pane does it:
// the volume analysed, each found file read through the engine's found-file reader, handed
// to the frame's recipes, decoded in the released decoding helper and shown.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPreviewDocument.h"
#include "preview/frames/uPreviewSpreadsheet.h"
#include "preview/host/uPreviewHost.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uPasswordPrompt.h"
#include "tests/support/TestSupport.h"
#include "tests/preview/PreviewFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstring>

using namespace plendor::test;

namespace {

// The disk image that holds every file these tests open; SetUp skips each test when it cannot be
// mounted.
const QString kImage = QStringLiteral("preview-documents.img");

class DocumentsFixtureTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        if (!MountFixture(kImage))
            GTEST_SKIP() << "preview-documents.img fixture not built";
    }

    // Builds the input the way the pane does. The key is the text after the last dot, lower-cased,
    // so "minutes as.docx" gives "docx", and Data holds the whole file as read through the
    // found-file reader. A name that is not found records a failure and returns the input with
    // only its name, key and table set, so the case goes on and fails in its own checks. A failed
    // read is reported, but whatever was read is still used.
    static TPreviewInput Input(const QString &name, TPreviewTable table)
    {
        TPreviewInput in;
        in.FileName = name;
        in.Key = name.section(QLatin1Char('.'), -1).toLower();
        in.Table = table;
        const int n = Find(name, std::nullopt);
        if (n < 0) {
            ADD_FAILURE() << "not found: " << name.toStdString();
            return in;
        }
        TFoundFileReader reader{n};
        const TReadBytes got = reader.Read(0, reader.Size());
        EXPECT_FALSE(got.End.failed()) << got.End.Message.toStdString();
        in.FileIndex = n;
        in.FileSize = reader.Size();
        in.Data = got.Data;
        return in;
    }
};

struct DocumentCase {
    const char *Name;
    const char *Shows;  // a line of the shown text; nullptr: the password notice; "": no preview
};

TEST_F(DocumentsFixtureTest, DocumentsShowTheirTextOrTheirNotice)
{
    // Each name is opened with the key of its extension, so the reader is chosen by name and must
    // still accept the bytes.
    const DocumentCase cases[] = {
        {"report.docx", "Sales rose by twelve per cent.\tTabbed."},
        {"letter.odt", "Hello from an OpenDocument text."},  // deleted, clusters in place
        {"calc.ods", "Apples"},
        {"slides.odp", "A point on the slide"},
        {"minutes.doc", "Present: everyone"},
        {"note.wri", "this is Windows Write."},
        {"ole.wri", "Write with objects."},
        {"palm.pdb", "Read on a handheld."},
        {"palmplain.pdb", "Read on a handheld."},
        {"memo.wpd", "Second line of text"},
        {"locked.doc", nullptr},
        {"locked.wpd", nullptr},
        {"secret.docx", nullptr},
        {"program.pdb", ""},
        {"minutes as.docx", ""},  // an old Word file under the new name
    };
    TfrPreviewDocument frame(nullptr);
    for (const DocumentCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPreviewInput in = Input(QString::fromUtf8(c.Name), TPreviewTable::Document);
        const TPreviewRecipe recipe = frame.PreviewRecipe(in.Table, in.Key);
        // Every document key must have a Prepare step.
        ASSERT_TRUE(recipe.Prepare);
        plendor::CancelToken token;
        const TPrepared prepared = recipe.Prepare(in, token);
        // An empty Shows expects no prepared result at all; nullptr expects a result that Show
        // turns into the password panel with text 34.
        if (c.Shows && !*c.Shows) {
            EXPECT_FALSE(prepared);
            continue;
        }
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(frame.Show(in, prepared));
        if (!c.Shows) {
            EXPECT_FALSE(frame.pnPassword->isHidden());
            EXPECT_TRUE(frame.pnDocument->isHidden());
            EXPECT_EQ(frame.lblPassword->text(), s_PreviewMain[34]);
            continue;
        }
        EXPECT_TRUE(frame.pnPassword->isHidden());
        // The plain text is split at paragraph separators and at line breaks alike, so each
        // displayed line can be matched whole.
        const QStringList lines = frame.reMain->toPlainText().split(QChar(QChar::ParagraphSeparator)).join(u'\n').split(u'\n');
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.Shows))) << frame.reMain->toPlainText().left(400).toStdString();
    }
}

TEST_F(DocumentsFixtureTest, LongTextShowsItsStartThenTheWhole)
{
    // big.docx has 60000 paragraphs. Show first lays out only the start, at most 64 KiB, and the
    // whole text arrives later, which WaitUntil polls for by block count.
    TfrPreviewDocument frame(nullptr);
    plendor::CancelToken token;
    const TPreviewInput in = Input(QStringLiteral("big.docx"), TPreviewTable::Document);
    const TPrepared prepared = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(frame.Show(in, prepared));
    EXPECT_TRUE(frame.reMain->toPlainText().startsWith(QStringLiteral("00000 Lorem ipsum")));
    EXPECT_LE(frame.reMain->toPlainText().size(), 64 * 1024);
    EXPECT_TRUE(WaitUntil([&] { return frame.reMain->document()->blockCount() == 60000; }))
        << frame.reMain->document()->blockCount();
    EXPECT_TRUE(frame.reMain->toPlainText().trimmed().endsWith(QStringLiteral("59999 ") + QStringLiteral(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.")));

    // A newer file drops the whole text laid out for the older one.
    ASSERT_TRUE(frame.Show(in, frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token)));
    frame.ClearPreview();
    const TPreviewInput small = Input(QStringLiteral("report.docx"), TPreviewTable::Document);
    ASSERT_TRUE(frame.Show(small, frame.PreviewRecipe(small.Table, small.Key).Prepare(small, token)));
    // waitForDone lets any background layout of big.docx finish, and processEvents delivers its
    // result. A pass therefore means the late result was dropped, not merely that it had not yet
    // arrived.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.reMain->toPlainText().startsWith(QStringLiteral("Quarterly report")));
}

TEST_F(DocumentsFixtureTest, ThumbnailsAndDetailsOfDocuments)
{
    TfrPreviewDocument frame(nullptr);
    plendor::CancelToken token;
    TPreviewInput in = Input(QStringLiteral("big.docx"), TPreviewTable::Document);
    // The thumbnail text is the start of the document, cut to at most 256 characters.
    TThumbnailContent thumb = frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token);
    ASSERT_TRUE(thumb.Ok);
    EXPECT_TRUE(thumb.Text.startsWith(QStringLiteral("00000 Lorem ipsum")));
    EXPECT_LE(thumb.Text.size(), 256);

    in = Input(QStringLiteral("locked.doc"), TPreviewTable::Document);
    thumb = frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token);
    // A locked document still makes a thumbnail: Ok is set, and IsPasswordProtected marks the lock
    // instead of a failure.
    EXPECT_TRUE(thumb.Ok);
    EXPECT_TRUE(thumb.IsPasswordProtected);

    // The summary of a docx and of a Word 97 document reach the details rows.
    for (const auto &[name, title, author] :
         {std::tuple{"report.docx", "Quarterly report", "Ada Lovelace"}, std::tuple{"minutes.doc", "Word minutes", "Alan Turing"}}) {
        SCOPED_TRACE(name);
        in = Input(QString::fromUtf8(name), TPreviewTable::Document);
        // Only the row values are compared, not their captions, so the title and author need only
        // appear somewhere in the details.
        const TDetails details = frame.DetailsRecipe(in.Table, in.Key).Make(in, token);
        QStringList values;
        for (const auto &row : details)
            values << row.Value;
        EXPECT_TRUE(values.contains(QString::fromUtf8(title))) << values.join(u'|').toStdString();
        EXPECT_TRUE(values.contains(QString::fromUtf8(author))) << values.join(u'|').toStdString();
    }
}

// A workbook's card is drawn by the confined helper, its cells with their marks: the helper
// answers with the picture rather than stopping.
TEST_F(DocumentsFixtureTest, AWorkbooksCardComesFromTheHelper)
{
    TfrPreviewSpreadsheet frame(nullptr);
    plendor::CancelToken token;
    const TPreviewInput in = Input(QStringLiteral("figures.xlsx"), TPreviewTable::Spreadsheet);
    const TThumbnailContent thumb = frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token);
    // The helper's answer counts only if it is Ok and carries an image.
    EXPECT_TRUE(thumb.Ok);
    EXPECT_FALSE(thumb.Image.isNull());
}

TEST_F(DocumentsFixtureTest, WorkbooksOpenOnTheirActiveSheet)
{
    // Current is the tab selected on opening. Row, Col and Cell name a cell of that sheet and its
    // expected text, and a nullptr Cell skips the cell check. figures.xlsx opens on its second
    // sheet, while emptyactive.xlsx stays on its empty first sheet.
    struct Case {
        const char *Name;
        QStringList Tabs;
        int Current;
        int Row, Col;
        const char *Cell;
    } cases[] = {
        {"figures.xlsx", {"Summary", "Figures"}, 1, 1, 1, "2023-11-14"},
        {"emptyactive.xlsx", {"Empty", "Filled"}, 0, 0, 0, nullptr},
        {"plain.xls", {"Plain", "Second"}, 0, 1, 1, "42"},  // no summary stream
        {"plain as.xlsx", {"Plain", "Second"}, 0, 1, 0, "Answer"},
        {"rows100k.xlsx", {"Rows"}, 0, 99999, 1, "text 100000"},
    };
    TfrPreviewSpreadsheet frame(nullptr);
    frame.resize(800, 600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPreviewInput in = Input(QString::fromUtf8(c.Name), TPreviewTable::Spreadsheet);
        plendor::CancelToken token;
        const TPrepared prepared = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(frame.Show(in, prepared));
        QStringList tabs;
        for (int i = 0; i < frame.tsMain->count(); ++i)
            tabs << frame.tsMain->tabText(i);
        EXPECT_EQ(tabs, c.Tabs);
        EXPECT_EQ(frame.tsMain->currentIndex(), c.Current);
        if (!c.Cell)
            continue;
        QAbstractItemModel *model = frame.hvMain->model();
        ASSERT_TRUE(model);
        const QModelIndex cell = model->index(c.Row, c.Col);
        (void)model->data(cell);  // asks the helper for the cell's block
        // The first data call only starts the fetch, so WaitUntil polls until the cell's text has
        // arrived.
        EXPECT_TRUE(WaitUntil([&] { return model->data(cell).toString() == QString::fromUtf8(c.Cell); }))
            << model->data(cell).toString().toStdString();
    }
}

TEST_F(DocumentsFixtureTest, ProtectedWorkbooksOpenWithTheLastPassword)
{
    TfrPreviewSpreadsheet frame(nullptr);
    plendor::CancelToken token;
    // Text is the number of the language text shown on the lock: 34 with no password, 38 with a
    // wrong one. The password is set before each Prepare as the last one entered, so a correct one
    // opens the next workbook too, and one differing only in letter case is refused.
    struct Step {
        const char *Name;
        const char *Password;  // the last one entered
        int Text;              // of the lock; 0: opened
    } steps[] = {
        {"secret.xlsx", "", 34},
        {"secret.xlsx", "wrong", 38},
        {"secret.xlsx", "plendor", 0},
        {"standard.xlsx", "plendor", 0},  // the remembered password opens the next one too
        {"standard.xlsx", "Plendor", 38},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(std::string(st.Name) + " / " + st.Password);
        PreviewPasswords.Set(TPasswordKind::Spreadsheet, QString::fromUtf8(st.Password));
        const TPreviewInput in = Input(QString::fromUtf8(st.Name), TPreviewTable::Spreadsheet);
        const TPrepared prepared = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(frame.Show(in, prepared));
        if (st.Text) {
            EXPECT_FALSE(frame.pnPassword->isHidden());
            EXPECT_EQ(frame.lblPassword->text(), s_PreviewMain[st.Text]);
            EXPECT_FALSE(frame.btnPassword->isHidden());
            continue;
        }
        EXPECT_TRUE(frame.pnPassword->isHidden());
        // An opened workbook shows both tabs and starts on the second, "Figures".
        ASSERT_EQ(frame.tsMain->count(), 2);
        EXPECT_EQ(frame.tsMain->tabText(1), "Figures");
        EXPECT_EQ(frame.tsMain->currentIndex(), 1);
    }
    // Cleared so that later tests start without a remembered password.
    PreviewPasswords.Set(TPasswordKind::Spreadsheet, QString());

    // A thumbnail never tries the password: the lock stands for the workbook.
    PreviewPasswords.Set(TPasswordKind::Spreadsheet, QStringLiteral("plendor"));
    const TPreviewInput in = Input(QStringLiteral("secret.xlsx"), TPreviewTable::Spreadsheet);
    // Even with the right password remembered, the thumbnail is only marked as protected.
    const TThumbnailContent thumb = frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token);
    EXPECT_TRUE(thumb.Ok);
    EXPECT_TRUE(thumb.IsPasswordProtected);
    PreviewPasswords.Set(TPasswordKind::Spreadsheet, QString());
}

// The lock's button in the pane, as the user meets it: the controller lets go of the file's
// bytes once the workbook has been read, so the frame must keep its own for the password.
TEST_F(DocumentsFixtureTest, ThePasswordButtonOpensALockedWorkbookInThePane)
{
    PreviewPasswords.Set(TPasswordKind::Spreadsheet, QString());
    // Texts 34 and 38 are set to distinct strings so that locked(34) and locked(38) can tell the
    // two lock states apart.
    s_PreviewMain.Set(34, QStringLiteral("The document is password protected"));
    s_PreviewMain.Set(38, QStringLiteral("The password is not correct"));
    OpenPane({700, 500});
    // The frame is found by its object name inside the opened pane.
    auto *frame = dynamic_cast<TfrPreviewSpreadsheet *>(Pane->findChild<QWidget *>(QStringLiteral("frPreviewSpreadsheet")));
    ASSERT_TRUE(frame);
    // Holds only while the spreadsheet frame is the pane's current page and its lock panel is
    // visible with the given text and an enabled button.
    const auto locked = [&](int Text) {
        return Pane->frPreview_main->currentWidget() == frame && frame->pnPassword->isVisibleTo(frame)
               && frame->lblPassword->text() == s_PreviewMain[Text] && frame->btnPassword->isEnabled();
    };
    ASSERT_GE(PreviewShown(QStringLiteral("secret.xlsx")), 0);
    ASSERT_TRUE(locked(34));

    // A cancelled prompt leaves lock 34 and no remembered password, and a wrong answer gives 38
    // and is remembered. After leaving for report.docx and coming back, the remembered password is
    // tried before any click, so the lock already reads 38. The right answer then opens the
    // workbook on its second sheet.
    struct Click {
        const char *What;
        const char *Answer;    // typed into the prompt; "": the prompt cancelled
        bool Away;             // another file previewed and this one again before the click
        int Lock;              // the lock's text afterwards; 0: the workbook opens
    } clicks[] = {
        {"cancelled", "", false, 34},
        {"a wrong password", "wrong", false, 38},
        {"a wrong one after another file", "Plendor", true, 38},
        {"the right one after another file", "plendor", true, 0},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.What);
        if (c.Away) {
            ASSERT_GE(PreviewShown(QStringLiteral("report.docx")), 0);
            ASSERT_NE(Pane->frPreview_main->currentWidget(), frame);
            ASSERT_GE(PreviewShown(QStringLiteral("secret.xlsx")), 0);
            ASSERT_TRUE(locked(38));  // the last password entered was tried
        }
        // The answer is queued before the click, because the click opens the modal prompt that
        // takes it.
        AnswerPasswordDialog(QString::fromUtf8(c.Answer));
        frame->btnPassword->click();
        if (!*c.Answer) {
            EXPECT_TRUE(locked(c.Lock));
            EXPECT_EQ(PreviewPasswords.Get(TPasswordKind::Spreadsheet), QString());
            continue;
        }
        EXPECT_EQ(PreviewPasswords.Get(TPasswordKind::Spreadsheet), QString::fromUtf8(c.Answer));
        if (c.Lock) {
            // The typed password is tried in the background, so the test waits for the lock's new
            // text.
            EXPECT_TRUE(WaitFor([&] { return locked(c.Lock); }));
            continue;
        }
        // The workbook opens in the background as well; both tabs must show before the lock panel
        // is checked as hidden.
        ASSERT_TRUE(WaitFor([&] { return frame->tsMain->isVisibleTo(frame) && frame->tsMain->count() == 2; }));
        EXPECT_FALSE(frame->pnPassword->isVisibleTo(frame));
        EXPECT_EQ(frame->tsMain->tabText(1), "Figures");
        EXPECT_EQ(frame->tsMain->currentIndex(), 1);
    }
    PreviewPasswords.Set(TPasswordKind::Spreadsheet, QString());
}

TEST_F(DocumentsFixtureTest, DamagedFilesLeaveTheIconToTheHost)
{
    // The file cut inside its first structure, and its middle overwritten: no preview, so the
    // host shows the icon. (A zip cut after its main part still shows that part.)
    TfrPreviewDocument document(nullptr);
    TfrPreviewSpreadsheet workbook(nullptr);
    plendor::CancelToken token;
    for (const char *name : {"report.docx", "minutes.doc", "calc.ods", "rows100k.xlsx", "plain.xls"}) {
        SCOPED_TRACE(name);
        // A name that ends in 's' and contains "xl", such as plain.xls, goes to the spreadsheet
        // frame; calc.ods ends in 's' without "xl" and goes to the document frame.
        const TPreviewInput whole = Input(QString::fromUtf8(name), name[std::strlen(name) - 1] == 's' &&
                                                                           QByteArray(name).contains("xl")
                                                                       ? TPreviewTable::Spreadsheet
                                                                       : TPreviewTable::Document);
        // The cast to the common base lets one reference stand for either frame.
        TPreviewFrame &frame = whole.Table == TPreviewTable::Spreadsheet ? static_cast<TPreviewFrame &>(workbook)
                                                                         : static_cast<TPreviewFrame &>(document);
        for (int damage = 0; damage < 2; ++damage) {
            TPreviewInput in = whole;
            // Damage 0 keeps only the first 200 bytes. Damage 1 overwrites everything but the
            // first and last 64 bytes with 0xA5 and keeps the size, so a 1000-byte file keeps
            // bytes 0–63 and 936–999.
            if (damage == 0)
                in.Data.truncate(200);
            else
                in.Data.replace(64, in.Data.size() - 128, QByteArray(in.Data.size() - 128, '\xA5'));
            // Both the preview and the thumbnail must fail, for either kind of damage.
            EXPECT_FALSE(frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token)) << damage;
            EXPECT_FALSE(frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token).Ok) << damage;
        }
    }
}

TEST_F(DocumentsFixtureTest, WorkbookDetailsDescribeTheActiveSheet)
{
    TfrPreviewSpreadsheet frame(nullptr);
    plendor::CancelToken token;
    const struct {
        const char *Name;
        QStringList Values;  // application, sheets, active sheet, rows, columns
    } cases[] = {
        // E1 holds a formula openpyxl wrote without a cached value: nothing to show, no column.
        {"figures.xlsx", {"Microsoft Excel", "2", "Figures", "3", "4"}},
        {"plain.xls", {"Microsoft Excel 97-2003", "2", "Plain", "2", "2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPreviewInput in = Input(QString::fromUtf8(c.Name), TPreviewTable::Spreadsheet);
        const TDetails details = frame.DetailsRecipe(in.Table, in.Key).Make(in, token);
        QStringList values;
        // Only non-empty values are kept, so the comparison follows the order of the filled rows.
        for (const auto &row : details)
            if (!row.Value.isEmpty())
                values << row.Value;
        EXPECT_EQ(values, c.Values);
    }
}

TEST_F(DocumentsFixtureTest, RightToLeftTabsAreBlank)
{
    TfrPreviewSpreadsheet frame(nullptr);
    plendor::CancelToken token;
    const TPreviewInput in = Input(QStringLiteral("figures.xlsx"), TPreviewTable::Spreadsheet);
    const TPrepared prepared = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
    ASSERT_TRUE(prepared);
    // The flag is set only around Show and cleared before any ASSERT, so a failure cannot leave
    // later tests right-to-left.
    blnRightToLeft = true;
    const bool shown = frame.Show(in, prepared);
    blnRightToLeft = false;
    ASSERT_TRUE(shown);
    ASSERT_EQ(frame.tsMain->count(), 2);
    // In right-to-left layout the tab shows six spaces, the second sheet is still selected and the
    // horizontal scroll bar is turned off.
    EXPECT_EQ(frame.tsMain->tabText(0), QString(6, u' '));
    EXPECT_EQ(frame.tsMain->currentIndex(), 1);
    EXPECT_EQ(frame.hvMain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(DocumentsFixtureTest, WorkbookThumbnailDrawsCells)
{
    TfrPreviewSpreadsheet frame(nullptr);
    plendor::CancelToken token;
    const TPreviewInput in = Input(QStringLiteral("emptyactive.xlsx"), TPreviewTable::Spreadsheet);
    const TThumbnailContent thumb = frame.ThumbnailRecipe(in.Table, in.Key).Make(in, token);
    ASSERT_TRUE(thumb.Ok);
    ASSERT_FALSE(thumb.Image.isNull());
    EXPECT_EQ(thumb.Image.width(), 2 * 114);  // twice the list's tile
    // The empty active sheet gives way to the filled one: some pixels are text, not grid.
    int dark = 0;
    // Pixels with a gray level under 100 count as dark, and more than 50 of them means text was
    // drawn.
    for (int y = 0; y < thumb.Image.height(); ++y)
        for (int x = 0; x < thumb.Image.width(); ++x)
            dark += qGray(thumb.Image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
}

}  // namespace
