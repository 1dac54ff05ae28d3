// Keys pressed in a preview frame's text stay in the frame: in the running window, with the
// file list's selection and folder as the user left them, Ctrl+A selects the frame's own text
// (not every file of the list, which would take the preview away), Ctrl+C copies it, and
// Backspace leaves the folder shown (it does not go up a folder). One case per frame kind
// that shows text. The player's picture keeps the same keys from the window and has its own
// (Space and Ctrl+P play and pause, Ctrl+P before the window's Find Partitions).
#include "tests/ui/WindowOnFakeMachine.h"

#include "app/uPreviewWiring.h"
#include "preview/frames/uPreviewContact.h"
#include "preview/frames/uPreviewDocument.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/frames/uPreviewMultimedia.h"
#include "preview/media/uMediaPlayer.h"
#include "preview/frames/uPreviewText.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/text/uNoLinkBrowser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

using plendor::test::WaitUntil;

// Generous for a busy machine: each wait ends as soon as its condition holds.
constexpr int kWaitMs = 30000;

// The text a view shows and the text selected in it.
QString ViewText(QWidget *view)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        return rich->toPlainText();
    return {};
}

// The whole of the view's text is selected.
bool AllSelected(QWidget *view)
{
    QTextCursor c;
    QTextDocument *d = nullptr;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view)) {
        c = plain->textCursor();
        d = plain->document();
    } else if (auto *rich = qobject_cast<QTextEdit *>(view)) {
        c = rich->textCursor();
        d = rich->document();
    }
    return d && c.hasSelection() && c.selectionStart() == 0 && c.selectionEnd() == d->characterCount() - 1;
}

class PreviewFrameKeys : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        for (const char *fixture : {"preview-text.img", "preview-documents.img", "preview-mail.img", "preview-media.img"})
            if (!plendor::test::haveFixture(QString::fromLatin1(fixture)))
                GTEST_SKIP() << "fixture " << fixture << " missing";
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        Open();
        InstallPreview(w.get());
        ASSERT_TRUE(w->actPreview->isChecked());
    }
    void TearDown() override
    {
        if (w)
            RemovePreview();
        WindowOnFakeMachine::TearDown();
    }

    TfrPreview *Pane() const { return static_cast<TfrPreview *>(w->frPreview); }
    TfrPreview_main *Host() const { return Pane()->frPreview_main; }

    bool OpenFolder(int Image, const QString &Folder)
    {
        TTreeNode *node = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(Image)) + u'\\' + Folder);
        if (!node)
            return false;
        w->SelectNode(node);
        return WaitUntil([&] { return w->SelectedNode() == node && List()->Model()->rowCount() > 0; }, kWaitMs);
    }

    int Shown(const QString &Name) const
    {
        for (const TShownItem &item : List()->Model()->Items())
            if (Files.List[size_t(item.FileNumber)].FileInfo.strName == Name)
                return item.FileNumber;
        return -1;
    }
};

TEST_F(PreviewFrameKeys, CtrlAAndBackspaceStayInTheFramesText)
{
    const struct {
        const char *Image, *Folder, *Name;
        TPreviewType Type;
        const char *Text;  // what the frame's view shows of the file, in part
    } cases[] = {
        {"preview-text.img", "Text", "utf8.txt", ptText, "The quick brown fox"},
        {"preview-text.img", "Rtf", "letter.rtf", ptText, "Привет, мир!"},
        {"preview-documents.img", "Docs", "report.docx", ptDocument, "Quarterly report"},
        {"preview-mail.img", "Messages", "three-to.eml", ptMail, "Hello all three."},
        {"preview-mail.img", "Messages", "alt-plain-first.eml", ptMail, "HTML version."},
        {"preview-mail.img", "Contacts", "ann.contact", ptContact, "Ann"},
    };
    QMap<QString, int> images;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString image = QString::fromLatin1(c.Image);
        if (!images.contains(image))
            images[image] = Mount(image);
        ASSERT_GE(images[image], 0);
        ASSERT_TRUE(OpenFolder(images[image], QString::fromLatin1(c.Folder)));
        TTreeNode *folder = w->SelectedNode();
        const int n = Shown(QString::fromUtf8(c.Name));
        ASSERT_GE(n, 0);
        List()->SelectItem(n);
        TPreviewFrame *frame = Host()->Frame(c.Type);
        // The frame shows the file, its text (a mail's body arrives after its headers) included.
        ASSERT_TRUE(WaitUntil(
            [&] {
                QWidget *view = frame->FocusTarget();
                return Pane()->PreviewedFileIndex() == n && Host()->ShownFrame() == frame && view
                       && ViewText(view).contains(QString::fromUtf8(c.Text));
            },
            kWaitMs))
            << "the frame did not show the file's text";
        QWidget *view = frame->FocusTarget();
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
        view->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == view; }, kWaitMs)) << "no focus";
        ASSERT_EQ(List()->SelectedFileNumbers(), QList<int>{n});

        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(AllSelected(view));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QString::fromUtf8(c.Text)));
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_PageUp);
        QCoreApplication::processEvents();

        EXPECT_EQ(List()->SelectedFileNumbers(), QList<int>{n});
        EXPECT_EQ(w->SelectedNode(), folder);
        EXPECT_EQ(Host()->ShownFrame(), frame);
        EXPECT_EQ(QApplication::focusWidget(), view);
    }
}

// A wheel turn over the text while the left button is held (a selection being dragged) does
// not scroll; without the button it does.
TEST_F(PreviewFrameKeys, TheTextStaysStillUnderTheWheelWhileSelecting)
{
    const int image = Mount(QStringLiteral("preview-text.img"));
    ASSERT_GE(image, 0);
    ASSERT_TRUE(OpenFolder(image, QStringLiteral("Text")));
    const int n = Shown(QStringLiteral("utf8.txt"));
    ASSERT_GE(n, 0);
    List()->SelectItem(n);
    QPlainTextEdit *view = Host()->frPreviewText->meMain;
    ASSERT_TRUE(WaitUntil([&] { return Host()->ShownFrame() == Host()->Frame(ptText) && !view->toPlainText().isEmpty(); },
                          kWaitMs))
        << "the text did not show";
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the text must be longer than the pane";
    const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
    auto turn = [&](Qt::MouseButtons buttons) {
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), buttons, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    };
    turn(Qt::LeftButton);
    EXPECT_EQ(bar->value(), 0);
    turn(Qt::NoButton);
    EXPECT_GT(bar->value(), 0);
}

}  // namespace

namespace {

// While the player's picture has the focus (a click on it, or Space), Backspace, Enter, the A
// key, Ctrl+A and keypad 1 do nothing: the folder, the list's selection and the preview stay.
// Space and Ctrl+P play and pause; Ctrl+P does not open Find Partitions.
TEST_F(PreviewFrameKeys, ThePlayersPictureKeepsTheWindowsKeys)
{
    const int image = Mount(QStringLiteral("preview-media.img"));
    ASSERT_GE(image, 0);
    int findPartitions = 0;
    QObject::disconnect(w->actFindPartitions, &QAction::triggered, nullptr, nullptr);
    QObject::connect(w->actFindPartitions, &QAction::triggered, [&] { ++findPartitions; });
    const struct {
        const char *Folder, *Name;
    } files[] = {{"Video", "test.mp4"}, {"Audio", "sine.wav"}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.Name);
        ASSERT_TRUE(OpenFolder(image, QString::fromLatin1(f.Folder)));
        TTreeNode *folder = w->SelectedNode();
        const int n = Shown(QString::fromLatin1(f.Name));
        ASSERT_GE(n, 0);
        List()->SelectItem(n);
        TfrPreviewMultimedia *frame = Host()->frPreviewMultimedia;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Pane()->PreviewedFileIndex() == n && Host()->ShownFrame() == Host()->Frame(ptMultimedia)
                       && frame->ffPlayer->State() == TMediaPlayer::TState::Paused;
            },
            kWaitMs))
            << "the player did not open the file";
        // The picture, as the frame gives it the focus.
        QWidget *panel = frame->FocusTarget();
        ASSERT_NE(panel, nullptr);
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
        panel->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == panel; }, kWaitMs)) << "no focus";
        ASSERT_EQ(List()->SelectedFileNumbers(), QList<int>{n});

        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
        } kept[] = {
            {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_A, Qt::NoModifier},
            {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_1, Qt::KeypadModifier},
        };
        for (const auto &k : kept) {
            QTest::keyClick(panel, k.Key, k.Modifiers);
            QCoreApplication::processEvents();
            EXPECT_EQ(w->SelectedNode(), folder) << k.Key;
            EXPECT_EQ(List()->SelectedFileNumbers(), QList<int>{n}) << k.Key;
            EXPECT_EQ(Host()->ShownFrame(), Host()->Frame(ptMultimedia)) << k.Key;
            EXPECT_EQ(QApplication::focusWidget(), panel) << k.Key;
        }

        QTest::keyClick(panel, Qt::Key_Space);
        EXPECT_TRUE(WaitUntil([&] { return frame->ffPlayer->State() == TMediaPlayer::TState::Playing; }, kWaitMs))
            << "Space did not play";
        QTest::keyClick(panel, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return frame->ffPlayer->State() == TMediaPlayer::TState::Paused; }, kWaitMs))
            << "Ctrl+P did not pause";
        EXPECT_EQ(findPartitions, 0);
        EXPECT_EQ(w->SelectedNode(), folder);
        EXPECT_EQ(List()->SelectedFileNumbers(), QList<int>{n});
    }
}

}  // namespace
