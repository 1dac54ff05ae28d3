// Target-name rules and the rename dialog.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uRename.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

void TypeChar(QWidget *target, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &press);
}

void PressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

class RenameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fRename = &FDialog;
        Master_Recovery_CanReplaceSymbols = false;
        Master_Recovery_UnknownSymbols = QStringLiteral("_");
        FPrevious = SetMessageHandler([this](const TMsgRequest &r) {
            FWarnings.append(r);
            return mbOK;
        });
    }
    void TearDown() override
    {
        fRename = nullptr;
        SetMessageHandler(FPrevious);
        Master_Recovery_CanReplaceSymbols = false;
        Master_Recovery_UnknownSymbols = QStringLiteral("_");
    }

    TfRename FDialog;
    TMsgHandler FPrevious;
    QList<TMsgRequest> FWarnings;
};

TEST(FileNameRules, ForbiddenCharPosition)
{
    struct Case {
        QString Name;
        int Position;
    } cases[] = {
        {QStringLiteral("report.txt"), 0},
        {QStringLiteral("a*b\\c"), 4},  // the backslash is tried before the asterisk
        {QStringLiteral("a<b:c"), 4},   // the colon is tried before the less-than sign
        {QStringLiteral("x|"), 2},
        {QStringLiteral("?"), 1},
        {QStringLiteral("a\"b"), 2},
        {QString(QStringLiteral("ab")) + QChar(u'\0'), 3},
        {QString(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ForbiddenCharPosition(c.Name), c.Position) << c.Name.toStdString();
}

TEST_F(RenameTest, NamesAreRepairedWithoutAskingWhenReplacementIsOn)
{
    struct Case {
        bool Replace;
        QString Symbols, Name, Expected;
        int Result;
    } cases[] = {
        {false, QStringLiteral("_"), QStringLiteral("valid name.txt"), QStringLiteral("valid name.txt"), mrOk},
        {true, QStringLiteral("_"), QStringLiteral("a*b"), QStringLiteral("a_b"), mrOk},
        {true, QStringLiteral("-"), QStringLiteral("a*b\\c:d"), QStringLiteral("a-b-c-d"), mrOk},
        {true, QStringLiteral("_"), QStringLiteral("."), QStringLiteral("_"), mrOk},
        {true, QStringLiteral("_"), QStringLiteral(".."), QStringLiteral("__"), mrOk},
        {true, QStringLiteral("_"), QString(), QStringLiteral("_"), mrOk},
        // No usable replacement in the settings: "_" keeps the result valid.
        {true, QString(), QStringLiteral("a*b"), QStringLiteral("a_b"), mrOk},
        {true, QStringLiteral("*"), QStringLiteral("a?b"), QStringLiteral("a_b"), mrOk},
        {true, QStringLiteral("_"), QStringLiteral("a/../b"), QStringLiteral("a_.._b"), mrOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Master_Recovery_CanReplaceSymbols = c.Replace;
        Master_Recovery_UnknownSymbols = c.Symbols;
        QString name = c.Name;
        EXPECT_EQ(AskValidFileName(name, false), c.Result);
        EXPECT_EQ(name, c.Expected);
        EXPECT_FALSE(FDialog.isVisible());
    }
}

TEST_F(RenameTest, DialogAnswers)
{
    struct Case {
        const char *What;
        QString Name;
        std::function<void(TfRename &)> Act;  // runs while the dialog shows
        int Result;
        QString Expected;
        int Warnings;
    } cases[] = {
        {"forbidden name kept: warning, the reported character selected, then a valid rename",
         QStringLiteral("a*b\\c"),
         [](TfRename &d) {
             d.btnRename->click();
             EXPECT_TRUE(d.isVisible());
             EXPECT_EQ(d.edNewFileName->selectionStart(), 3);
             EXPECT_EQ(d.edNewFileName->selectedText(), QStringLiteral("\\"));
             d.edNewFileName->setText(QStringLiteral("  abc  "));
             d.btnRename->click();
         },
         mrOk, QStringLiteral("abc"), 1},
        {"empty new name refused", QStringLiteral("a*b"),
         [](TfRename &d) {
             d.edNewFileName->setText(QStringLiteral("   "));
             d.btnRename->click();
             EXPECT_TRUE(d.isVisible());
             PressKey(&d, Qt::Key_Escape);
         },
         mrNo, QString(), 1},
        {"dot names refused", QStringLiteral(".."),
         [](TfRename &d) {
             d.btnRename->click();
             EXPECT_TRUE(d.isVisible());
             d.edNewFileName->setText(QStringLiteral("."));
             d.btnRename->click();
             EXPECT_TRUE(d.isVisible());
             d.btnSkipAll->click();
         },
         mrNoToAll, QStringLiteral("."), 2},
        {"replacement in the dialog", QStringLiteral("a*b?c"),
         [](TfRename &d) {
             d.cbReplaceSymbols->setChecked(true);
             EXPECT_TRUE(d.edUnknownSymbols->isEnabled());
             TypeChar(d.edUnknownSymbols, u'*');  // not allowed: nothing changes
             EXPECT_EQ(d.edUnknownSymbols->text(), QStringLiteral("_"));
             TypeChar(d.edUnknownSymbols, u'-');  // replaces the whole content
             EXPECT_EQ(d.edUnknownSymbols->text(), QStringLiteral("-"));
             d.btnRename->click();
         },
         mrOk, QStringLiteral("a-b-c"), 0},
        {"typed forbidden characters are dropped", QStringLiteral("a:b"),
         [](TfRename &d) {
             d.edNewFileName->setText(QStringLiteral("ab"));
             d.edNewFileName->setCursorPosition(2);
             TypeChar(d.edNewFileName, u'*');
             TypeChar(d.edNewFileName, u'x');
             EXPECT_EQ(d.edNewFileName->text(), QStringLiteral("abx"));
             d.btnRename->click();
         },
         mrOk, QStringLiteral("abx"), 0},
        {"Skip", QStringLiteral("a|b"), [](TfRename &d) { d.btnSkip->click(); }, mrNo, QStringLiteral("a|b"), 0},
        {"title bar close", QStringLiteral("a|b"), [](TfRename &d) { d.close(); }, mrCancel, QStringLiteral("a|b"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        FWarnings.clear();
        Master_Recovery_CanReplaceSymbols = false;
        Master_Recovery_UnknownSymbols = QStringLiteral("_");
        bool acted = false;
        QTimer::singleShot(0, &FDialog, [&] {
            acted = true;
            EXPECT_TRUE(FDialog.isVisible());
            c.Act(FDialog);
            if (FDialog.isVisible())
                FDialog.done(mrNo);  // never leave the test hanging
        });
        QString name = c.Name;
        const int result = AskValidFileName(name, false);
        EXPECT_TRUE(acted);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(name, c.Expected);
        EXPECT_EQ(FWarnings.size(), c.Warnings);
        for (const TMsgRequest &w : FWarnings)
            EXPECT_EQ(w.Icon, TMsgIcon::Warning);
    }
    // Rename wrote the dialog's choice back to the settings.
    EXPECT_FALSE(Master_Recovery_CanReplaceSymbols);
}

TEST_F(RenameTest, RenameStoresTheReplacementChoice)
{
    QTimer::singleShot(0, &FDialog, [&] {
        FDialog.cbReplaceSymbols->setChecked(true);
        TypeChar(FDialog.edUnknownSymbols, u'#');
        FDialog.btnRename->click();
    });
    QString name = QStringLiteral("x?y");
    EXPECT_EQ(AskValidFileName(name, true), mrOk);
    EXPECT_EQ(name, QStringLiteral("x#y"));
    EXPECT_TRUE(Master_Recovery_CanReplaceSymbols);
    EXPECT_EQ(Master_Recovery_UnknownSymbols, QStringLiteral("#"));
    EXPECT_EQ(FDialog.windowTitle(), QStringLiteral("Rename Folder"));
}

}  // namespace

namespace {

// The explanation above the old name takes the lines it needs: nothing of it lies under the
// fields, also in the longer folder wording; the box opens centred on its owner.
TEST(RenameBox, ExplanationStaysAboveTheFieldsAndTheBoxOpensCentred)
{
    QWidget owner;
    owner.setGeometry(120, 80, 900, 640);
    owner.show();
    TfRename box(&owner);
    const QStringList saved = {s_Rename[2], s_Rename[4]};
    s_Rename.Set(2, QStringLiteral("The file name contains characters that are not allowed:"));
    s_Rename.Set(4, QStringLiteral("The folder name contains characters that are not allowed in a name on this "
                                   "drive; choose another one or let them be replaced:"));
    for (bool folder : {false, true}) {
        box.IsFolder = folder;
        box.edOldFileName->setText(QStringLiteral("a*b"));
        box.show();
        const QRect label = box.lblOldFileName->geometry();
        EXPECT_GE(label.height(), box.lblOldFileName->heightForWidth(label.width())) << folder;
        EXPECT_LE(label.bottom(), box.edOldFileName->geometry().top()) << folder;
        EXPECT_LE(box.edOldFileName->geometry().bottom(), box.edNewFileName->geometry().top()) << folder;
        EXPECT_LE(box.edNewFileName->geometry().bottom(), box.cbReplaceSymbols->geometry().top()) << folder;
        EXPECT_LE(box.cbReplaceSymbols->geometry().bottom(), box.btnRename->geometry().top()) << folder;
        EXPECT_TRUE(box.rect().contains(box.btnRename->geometry())) << folder;
        // Centred up to the window frame the platform adds.
        EXPECT_LE((box.geometry().center() - owner.geometry().center()).manhattanLength(), 8) << folder;
        const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            box.grab().save(dir + (folder ? QStringLiteral("/rename-folder.png") : QStringLiteral("/rename-file.png")));
        box.close();
    }
    s_Rename.Set(2, saved[0]);
    s_Rename.Set(4, saved[1]);
}

}  // namespace
