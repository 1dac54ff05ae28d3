// The find dialog on its own: which controls the size and date choices enable, the criteria
// going between the controls and the Find settings (Find stores them, Cancel does not), the
// session's texts, the Advanced button's arrows in both directions, help, and the criteria a
// search takes from it.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "ui/uFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        ResetSettingsToDefaults();
        dialog = std::make_unique<TfFind>();
    }
    void TearDown() override
    {
        dialog.reset();
        // A help window opened by the Help button outlives the dialog; it is deleted here so that
        // it does not carry into the next test.
        if (THelpWindow *help = HelpWindow())
            delete help;
        SetHelpFolder(QString());
        ResetSettingsToDefaults();
        // AdvancedArrowsPointWhereThePartGoes sets this global flag, so it is put back for the
        // tests that follow.
        blnRightToLeft = false;
        SetLanguageFolder(QString());
    }

    // Shows the dialog modally and runs Act on it while it shows; the dialog's result.
    int Show(const std::function<void(TfFind &)> &Act)
    {
        // The timer has the dialog as its context and a delay of 0, so it fires once exec() has
        // started its event loop and Act sees the dialog shown. If Act leaves the dialog open (it
        // pressed no Find), reject() ends exec() so the test cannot hang. exec() then returns
        // Rejected.
        QTimer::singleShot(0, dialog.get(), [this, Act] {
            Act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        return dialog->exec();
    }

    std::unique_ptr<TfFind> dialog;
};

// Lists every entry of the combo box in order, so the session's text history can be compared as
// one list.
QStringList Items(const QComboBox *Combo)
{
    QStringList r;
    for (int i = 0; i < Combo->count(); ++i)
        r << Combo->itemText(i);
    return r;
}

}  // namespace

TEST_F(FindDialogTest, SizeAndDateChoicesEnableTheirControls)
{
    // Each row gives three things: whether the size and date boxes end checked, which radio button
    // is chosen in each group, and which controls must then be enabled. For example, row 2 has
    // size on with "specify", which enables the size buttons and the amount, while date is off,
    // which disables every date control.
    const struct {
        bool BySize;
        QRadioButton *TfFind::*SizeButton;
        bool ByDate;
        QRadioButton *TfFind::*DateButton;
        bool SizeButtons, SizeAmount, DateButtons, DateRange;
    } cases[] = {
        {false, &TfFind::rbtnSpecifySize, false, &TfFind::rbtnSpecifyDate, false, false, false, false},
        {true, &TfFind::rbtnSmall, false, &TfFind::rbtnLastWeek, true, false, false, false},
        {true, &TfFind::rbtnSpecifySize, false, &TfFind::rbtnLastWeek, true, true, false, false},
        {false, &TfFind::rbtnBig, true, &TfFind::rbtnLastYear, false, false, true, false},
        {false, &TfFind::rbtnSmall, true, &TfFind::rbtnSpecifyDate, false, false, true, true},
        {true, &TfFind::rbtnNotBig, true, &TfFind::rbtnSpecifyDate, true, false, true, true},
    };
    for (const auto &c : cases) {
        TfFind &d = *dialog;
        // The choice made, then the box clicked into its state as a user does.
        (d.*c.SizeButton)->setChecked(true);
        // setChecked() to the opposite state, then click(), ends in the wanted state and emits
        // clicked. That is the path a user's click takes, so the dialog's enabling code runs.
        d.cbSize->setChecked(!c.BySize);
        d.cbSize->click();
        (d.*c.DateButton)->setChecked(true);
        d.cbDate->setChecked(!c.ByDate);
        d.cbDate->click();
        // The row's index comes from pointer arithmetic and is printed with any failing
        // expectation to say which case failed.
        const int row = int(&c - cases);
        for (QRadioButton *b : {d.rbtnSmall, d.rbtnNotBig, d.rbtnBig, d.rbtnSpecifySize})
            EXPECT_EQ(b->isEnabled(), c.SizeButtons) << row;
        EXPECT_EQ(d.cmbAtLeast->isEnabled(), c.SizeAmount) << row;
        EXPECT_EQ(d.edSize->isEnabled(), c.SizeAmount) << row;
        EXPECT_EQ(d.cmbCreated->isEnabled(), c.DateButtons) << row;
        for (QRadioButton *b : {d.rbtnLastWeek, d.rbtnLastMonth, d.rbtnLastYear, d.rbtnSpecifyDate})
            EXPECT_EQ(b->isEnabled(), c.DateButtons) << row;
        // The casts give the initializer list a single element type, because the date edits and
        // labels are different classes.
        for (QWidget *w : {static_cast<QWidget *>(d.dtpFrom), static_cast<QWidget *>(d.dtpTo),
                           static_cast<QWidget *>(d.lblFrom), static_cast<QWidget *>(d.lblTo)})
            EXPECT_EQ(w->isEnabled(), c.DateRange) << row;
    }
}

TEST_F(FindDialogTest, EveryShowLoadsTheSettingsAndOnlyFindStoresThem)
{
    // The stored settings are set before Show(), which loads them into the controls.
    Find_Advanced = true;
    Find_Text = QStringLiteral("*.jpg");
    Find_CaseSensitive = true;
    Find_HiddenFiles = false;
    Find_BySize = true;
    Find_SizeType = fstSpecify;
    Find_SizeAtLeast = 1;
    Find_SizeSpecify = 250;
    Find_ByDate = true;
    Find_DateCreated = fdkAccessed;
    Find_DateType = fdtLastMonth;

    // Shown: the controls hold the stored criteria, with the enabling that follows them.
    Show([](TfFind &d) {
        EXPECT_TRUE(d.gbSize->isVisible());
        EXPECT_EQ(d.cmbText->currentText(), QStringLiteral("*.jpg"));
        EXPECT_TRUE(d.cbCaseSensitive->isChecked());
        EXPECT_FALSE(d.cbHidden->isChecked());
        EXPECT_TRUE(d.rbtnSpecifySize->isChecked());
        // Index 1 mirrors Find_SizeAtLeast = 1.
        EXPECT_EQ(d.cmbAtLeast->currentIndex(), 1);
        EXPECT_EQ(d.edSize->value(), 250);
        EXPECT_TRUE(d.edSize->isEnabled());
        EXPECT_EQ(d.cmbCreated->currentIndex(), int(fdkAccessed));
        EXPECT_TRUE(d.rbtnLastMonth->isChecked());
        EXPECT_FALSE(d.dtpFrom->isEnabled());
        // Changed, then cancelled.
        d.cmbText->setEditText(QStringLiteral("other"));
        d.rbtnBig->click();
    });
    // Cancel leaves the settings as they were, even though the controls were edited.
    EXPECT_EQ(Find_Text, QStringLiteral("*.jpg"));
    EXPECT_EQ(Find_SizeType, int(fstSpecify));

    // The next show reloads the settings over what was left in the controls; Find stores.
    const int result = Show([](TfFind &d) {
        EXPECT_EQ(d.cmbText->currentText(), QStringLiteral("*.jpg"));
        EXPECT_TRUE(d.rbtnSpecifySize->isChecked());
        // The padding is stripped when the text is stored, so Find_Text becomes "report".
        d.cmbText->setEditText(QStringLiteral("  report  "));
        d.rbtnBig->click();
        // cbDate was checked from Find_ByDate, so the click turns searching by date off.
        // btnAdvanced likewise collapses the advanced part, which is stored as false.
        d.cbDate->click();
        d.btnAdvanced->click();
        d.btnFind->click();
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(Find_Text, QStringLiteral("report"));
    EXPECT_EQ(Find_SizeType, int(fstBig));
    EXPECT_FALSE(Find_ByDate);
    EXPECT_FALSE(Find_Advanced);
    // The date type chosen is kept even though searching by date is off.
    EXPECT_EQ(Find_DateType, int(fdtLastMonth));

    // The search's copy: what the controls held at Find, for a search that runs today.
    const TFindCriteria c = dialog->Criteria();
    EXPECT_EQ(c.Text, QStringLiteral("report"));
    EXPECT_FALSE(c.Advanced);
    EXPECT_TRUE(c.BySize);
    EXPECT_EQ(c.SizeType, int(fstBig));
    EXPECT_EQ(c.SizeText, QStringLiteral("250"));
    EXPECT_EQ(c.DateCreated, int(fdkAccessed));
    EXPECT_EQ(c.Today, QDate::currentDate());
}

TEST_F(FindDialogTest, FindKeepsTheTextsOfTheSessionNewestFirst)
{
    // Traced: "  alpha " is trimmed to alpha; beta gives beta, alpha; alpha again moves to the
    // front with no duplicate, giving alpha, beta; the empty text adds nothing; gamma gives gamma,
    // alpha, beta.
    for (const char *typed : {"  alpha ", "beta", "alpha", "", "gamma"}) {
        Show([typed](TfFind &d) {
            d.cmbText->setEditText(QString::fromUtf8(typed));
            d.btnFind->click();
        });
    }
    EXPECT_EQ(Items(dialog->cmbText), (QStringList{QStringLiteral("gamma"), QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(dialog->cmbText->currentText(), QStringLiteral("gamma"));
    EXPECT_EQ(Find_Text, QStringLiteral("gamma"));
}

TEST_F(FindDialogTest, AdvancedArrowsPointWhereThePartGoes)
{
    const struct {
        bool RightToLeft, Advanced;
        const char *Caption;
    } cases[] = {
        {false, false, "Advanced >>"},
        {false, true, "Advanced <<"},
        {true, false, "<< Advanced"},
        {true, true, ">> Advanced"},
    };
    for (const auto &c : cases) {
        // The flag is read when the caption is built. Under right-to-left the arrows go before the
        // word and point the other way.
        blnRightToLeft = c.RightToLeft;
        dialog->SetAdvanced(c.Advanced);
        EXPECT_EQ(dialog->btnAdvanced->text(), QString::fromLatin1(c.Caption));
        // isVisibleTo() is used because the dialog is not shown here, so isVisible() would be
        // false for every child.
        EXPECT_EQ(dialog->gbProperties->isVisibleTo(dialog.get()), c.Advanced);
        EXPECT_EQ(dialog->gbDate->isVisibleTo(dialog.get()), c.Advanced);
    }
    // The dialog grows and shrinks with its advanced part.
    Show([](TfFind &d) {
        d.SetAdvanced(false);
        const int small = d.sizeHint().height();
        d.SetAdvanced(true);
        EXPECT_GT(d.sizeHint().height(), small + 100);
    });
}

TEST_F(FindDialogTest, LanguageTextsAndHelp)
{
    EXPECT_EQ(dialog->windowTitle(), FindFile[0]);
    EXPECT_EQ(dialog->lblText->text(), FindFile[3]);
    EXPECT_EQ(dialog->rbtnBig->text(), FindFile[11]);
    EXPECT_EQ(dialog->btnFind->text(), e_Controls[15]);
    // The chosen index must survive ChangeLanguage(), which refills the combo box's items with the
    // new texts.
    dialog->cmbCreated->setCurrentIndex(2);
    dialog->ChangeLanguage();
    EXPECT_EQ(dialog->cmbCreated->currentIndex(), 2);
    EXPECT_EQ(dialog->cmbCreated->itemText(2), FindFile[18]);

    // The help folder is set before the click so that the help window can open the dialog's topic.
    SetHelpFolder(plendor::test::sourcePath(QStringLiteral("resources/help")));
    dialog->btnHelp->click();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->CurrentTopic(), QStringLiteral("using_search.htm"));
}
