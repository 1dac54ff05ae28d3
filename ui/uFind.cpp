/*
 * Builds the modal search dialog in code, keeps its captions in step with the loaded language, and
 * moves the search criteria between the controls and the Find settings. Each show loads the stored
 * settings into the controls (showEvent, then ApplySettings(true)). Find trims the text, adds it
 * to the history, writes the controls back to the settings and accepts the dialog; Cancel only
 * rejects, so the next show loads the old values again. The enabling of the size and date controls
 * follows the check boxes and radio groups through SizeClick and DateClick, and Criteria reads the
 * controls directly. The language hook is added in the constructor and removed in the destructor,
 * which also clears fFind when it points to this dialog.
 */
#include "ui/uFind.h"

#include "_shared_units/units/widgets/uComboHistory.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfFind *fFind = nullptr;

namespace {

const QString kHelpTopic = QStringLiteral("using_search.htm");

// Sets the object name and returns the same widget, so a control can be created and named in one
// expression.
template <class W> W *Named(W *Widget, const char *Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// An empty language text leaves the caption as it is, so the English design caption stays until a
// language provides one.
void SetText(QAbstractButton *Button, const QString &Text)
{
    if (!Text.isEmpty())
        Button->setText(Text);
}

void SetText(QLabel *Label, const QString &Text)
{
    if (!Text.isEmpty())
        Label->setText(Text);
}

// New items for a drop-down list; its selection stays when it is still inside the list.
void SetItems(QComboBox *Combo, const QStringList &Items)
{
    // Keeps the selection when the list is refilled. For example, with "at Most" (index 1)
    // selected, the new two-item list still has an index 1, so it stays selected; -1 stays -1.
    const int index = Combo->currentIndex();
    Combo->clear();
    Combo->addItems(Items);
    Combo->setCurrentIndex(index >= 0 && index < Combo->count() ? index : -1);
}

// A language text, or the design caption while the language has none.
QString Text(const TLanguageTexts &Texts, int Index, const char *Design)
{
    // Used where a caption must never be empty, such as the combo items and the Advanced button.
    const QString t = Texts[Index];
    return t.isEmpty() ? QString::fromUtf8(Design) : t;
}

}  // namespace

TfFind::TfFind(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fFind"));
    setWindowTitle(QStringLiteral("Find File"));
    setModal(true);
    // A fixed-size dialog: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lblText = Named(new QLabel(QStringLiteral("Part of filename or full filename:"), this), "lblText");
    cmbText = Named(new QComboBox(this), "cmbText");
    cmbText->setEditable(true);
    cmbText->setInsertPolicy(QComboBox::NoInsert);  // the history grows through Find only
    cmbText->setMinimumContentsLength(28);
    cmbText->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblText->setBuddy(cmbText);
    cbCaseSensitive = Named(new QCheckBox(QStringLiteral("Case sensitive"), this), "cbCaseSensitive");
    cbWholeWords = Named(new QCheckBox(QStringLiteral("Whole words only"), this), "cbWholeWords");

    btnFind = Named(new QPushButton(QStringLiteral("Find"), this), "btnFind");
    // Enter anywhere presses Find. Advanced and Help are not auto-default, so having the focus on
    // them does not take Enter from Find.
    btnFind->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnAdvanced = Named(new QPushButton(QStringLiteral("Advanced >>"), this), "btnAdvanced");
    btnAdvanced->setAutoDefault(false);
    btnHelp = Named(new QPushButton(QStringLiteral("Help"), this), "btnHelp");
    btnHelp->setAutoDefault(false);
    actHelp = Named(new QAction(QStringLiteral("Help"), this), "actHelp");
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works wherever the focus is in this dialog.
    actHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(actHelp);

    bvlAdvanced = Named(new QFrame(this), "bvlAdvanced");
    bvlAdvanced->setFrameShape(QFrame::HLine);
    bvlAdvanced->setFrameShadow(QFrame::Sunken);

    gbProperties = Named(new QGroupBox(this), "gbProperties");
    cbHidden = Named(new QCheckBox(QStringLiteral("Search in Hidden files"), gbProperties), "cbHidden");
    cbSystem = Named(new QCheckBox(QStringLiteral("Search in System files"), gbProperties), "cbSystem");
    cbHidden->setChecked(true);
    cbSystem->setChecked(true);

    gbSize = Named(new QGroupBox(this), "gbSize");
    cbSize = Named(new QCheckBox(QStringLiteral("Search by Size"), gbSize), "cbSize");
    rbtnSmall = Named(new QRadioButton(QStringLiteral("Small (less than 100 KB)"), gbSize), "rbtnSmall");
    rbtnNotBig = Named(new QRadioButton(QStringLiteral("Not Big (less than 1 MB)"), gbSize), "rbtnNotBig");
    rbtnBig = Named(new QRadioButton(QStringLiteral("Big (more than 1 MB)"), gbSize), "rbtnBig");
    rbtnSpecifySize = Named(new QRadioButton(QStringLiteral("Specify a size (in KB)"), gbSize), "rbtnSpecifySize");
    // The group ids are the fst values, so checkedId maps straight to Find_SizeType and back
    // through CheckRadio.
    FSizeGroup = new QButtonGroup(this);
    FSizeGroup->addButton(rbtnSmall, fstSmall);
    FSizeGroup->addButton(rbtnNotBig, fstNotBig);
    FSizeGroup->addButton(rbtnBig, fstBig);
    FSizeGroup->addButton(rbtnSpecifySize, fstSpecify);
    rbtnSmall->setChecked(true);
    cmbAtLeast = Named(new QComboBox(gbSize), "cmbAtLeast");
    cmbAtLeast->addItems({QStringLiteral("at Least"), QStringLiteral("at Most")});
    cmbAtLeast->setCurrentIndex(0);
    // The size in KB: digits only, 0 to 32767, without thousands separators.
    edSize = Named(new QSpinBox(gbSize), "edSize");
    edSize->setRange(0, 32767);
    edSize->setGroupSeparatorShown(false);
    edSize->setValue(0);

    gbDate = Named(new QGroupBox(this), "gbDate");
    cbDate = Named(new QCheckBox(QStringLiteral("Search by Date"), gbDate), "cbDate");
    cmbCreated = Named(new QComboBox(gbDate), "cmbCreated");
    cmbCreated->addItems({QStringLiteral("Created"), QStringLiteral("Modified"), QStringLiteral("Accessed")});
    cmbCreated->setCurrentIndex(0);
    rbtnLastWeek = Named(new QRadioButton(QStringLiteral("Last Week"), gbDate), "rbtnLastWeek");
    rbtnLastMonth = Named(new QRadioButton(QStringLiteral("Last Month"), gbDate), "rbtnLastMonth");
    rbtnLastYear = Named(new QRadioButton(QStringLiteral("Last Year"), gbDate), "rbtnLastYear");
    rbtnSpecifyDate = Named(new QRadioButton(QStringLiteral("Specify a date"), gbDate), "rbtnSpecifyDate");
    FDateGroup = new QButtonGroup(this);
    FDateGroup->addButton(rbtnLastWeek, fdtLastWeek);
    FDateGroup->addButton(rbtnLastMonth, fdtLastMonth);
    FDateGroup->addButton(rbtnLastYear, fdtLastYear);
    FDateGroup->addButton(rbtnSpecifyDate, fdtSpecify);
    rbtnLastWeek->setChecked(true);
    lblFrom = Named(new QLabel(QStringLiteral("from"), gbDate), "lblFrom");
    lblTo = Named(new QLabel(QStringLiteral("to"), gbDate), "lblTo");
    // The date range is not part of the stored settings: it starts at today and keeps what the
    // dialog last held.
    dtpFrom = Named(new QDateEdit(QDate::currentDate(), gbDate), "dtpFrom");
    dtpTo = Named(new QDateEdit(QDate::currentDate(), gbDate), "dtpTo");
    for (QDateEdit *d : {dtpFrom, dtpTo})
        d->setCalendarPopup(true);
    lblFrom->setBuddy(dtpFrom);
    lblTo->setBuddy(dtpTo);

    // Layout: the name part with the buttons beside it, then the advanced part under its line.
    auto *top = new QGridLayout;
    top->addWidget(lblText, 0, 0);
    top->addWidget(cmbText, 1, 0);
    top->addWidget(cbCaseSensitive, 2, 0);
    top->addWidget(cbWholeWords, 3, 0);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnFind, btnCancel, btnAdvanced, btnHelp})
        buttons->addWidget(b);
    buttons->addStretch();
    // The button column spans rows 0 to 4. Empty row 4 takes the stretch (552), so the name
    // controls stay at the top.
    top->addLayout(buttons, 0, 1, 5, 1);
    top->setColumnStretch(0, 1);
    top->setRowStretch(4, 1);

    auto *properties = new QHBoxLayout(gbProperties);
    properties->addWidget(cbHidden);
    properties->addWidget(cbSystem);
    properties->addStretch();

    auto *size = new QGridLayout(gbSize);
    size->addWidget(cbSize, 0, 0, 1, 3);
    size->addWidget(rbtnSmall, 1, 0);
    size->addWidget(rbtnNotBig, 1, 1, 1, 2);
    size->addWidget(rbtnBig, 2, 0);
    size->addWidget(rbtnSpecifySize, 2, 1, 1, 2);
    auto *amount = new QHBoxLayout;
    amount->addWidget(cmbAtLeast);
    amount->addWidget(edSize);
    amount->addStretch();
    size->addLayout(amount, 3, 1, 1, 2);
    // The same 150-pixel first column in the size and date groups lines up their second radio
    // columns.
    size->setColumnMinimumWidth(0, 150);

    auto *date = new QGridLayout(gbDate);
    date->addWidget(cbDate, 0, 0);
    date->addWidget(cmbCreated, 0, 1, 1, 2);
    date->addWidget(rbtnLastWeek, 1, 0);
    date->addWidget(rbtnLastMonth, 1, 1, 1, 2);
    date->addWidget(rbtnLastYear, 2, 0);
    date->addWidget(rbtnSpecifyDate, 2, 1, 1, 2);
    auto *range = new QHBoxLayout;
    range->addWidget(lblFrom);
    range->addWidget(dtpFrom);
    range->addWidget(lblTo);
    range->addWidget(dtpTo);
    range->addStretch();
    date->addLayout(range, 3, 0, 1, 3);
    date->setColumnMinimumWidth(0, 150);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(bvlAdvanced);
    all->addWidget(gbProperties);
    all->addWidget(gbSize);
    all->addWidget(gbDate);
    // A fixed-size dialog: it always takes the size its contents ask for.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnFind, &QPushButton::clicked, this, &TfFind::btnFindClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { SetAdvanced(!blnAdvanced); });
    // The Help button and F1 go through one action, so there is one help path.
    connect(btnHelp, &QPushButton::clicked, actHelp, &QAction::trigger);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(kHelpTopic); });
    connect(cbSize, &QCheckBox::clicked, this, &TfFind::SizeClick);
    connect(FSizeGroup, &QButtonGroup::buttonClicked, this, &TfFind::SizeClick);
    connect(cbDate, &QCheckBox::clicked, this, &TfFind::DateClick);
    connect(FDateGroup, &QButtonGroup::buttonClicked, this, &TfFind::DateClick);

    // Enables the controls to match the defaults before the first show. SetAdvanced comes before
    // ChangeLanguage because only SetAdvanced captions the Advanced button.
    SizeClick();
    DateClick();
    SetAdvanced(false);
    ChangeLanguage();
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfFind::~TfFind()
{
    // Without this, a language change after destruction would call ChangeLanguage on a deleted
    // dialog.
    RemoveChangeLanguageHook(FLanguageHook);
    if (fFind == this)
        fFind = nullptr;
}

void TfFind::SetAdvanced(bool Value)
{
    blnAdvanced = Value;
    // FindFile[1] is the caption while the part is hidden and FindFile[2] while it is shown.
    // Either falls back to "Advanced".
    const QString caption = Value ? Text(FindFile, 2, "Advanced") : Text(FindFile, 1, "Advanced");
    // The arrows point where the part goes, after the text as it is read.
    if (blnRightToLeft)
        btnAdvanced->setText((Value ? QStringLiteral(">> ") : QStringLiteral("<< ")) + caption);
    else
        btnAdvanced->setText(caption + (Value ? QStringLiteral(" <<") : QStringLiteral(" >>")));
    // Because the layout has a fixed size, hiding these widgets also shrinks the dialog.
    for (QWidget *w : {static_cast<QWidget *>(bvlAdvanced), static_cast<QWidget *>(gbProperties),
                       static_cast<QWidget *>(gbSize), static_cast<QWidget *>(gbDate)})
        w->setVisible(Value);
}

void TfFind::CheckRadio(QButtonGroup *Group, int Id)
{
    // Another value checks none of the buttons.
    Group->setExclusive(false);
    for (QAbstractButton *b : Group->buttons())
        b->setChecked(Group->id(b) == Id);
    Group->setExclusive(true);
}

void TfFind::SizeClick()
{
    const bool on = cbSize->isChecked();
    // Called both when cbSize is clicked and when any size radio is clicked, so the amount
    // controls follow the Specify choice at once.
    for (QAbstractButton *b : FSizeGroup->buttons())
        b->setEnabled(on);
    const bool amount = on && rbtnSpecifySize->isChecked();
    cmbAtLeast->setEnabled(amount);
    edSize->setEnabled(amount);
}

void TfFind::DateClick()
{
    const bool on = cbDate->isChecked();
    cmbCreated->setEnabled(on);
    for (QAbstractButton *b : FDateGroup->buttons())
        b->setEnabled(on);
    const bool range = on && rbtnSpecifyDate->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(dtpFrom), static_cast<QWidget *>(dtpTo),
                       static_cast<QWidget *>(lblFrom), static_cast<QWidget *>(lblTo)})
        w->setEnabled(range);
}

void TfFind::ApplySettings(bool ToControls)
{
    if (ToControls) {
        SetAdvanced(Find_Advanced);
        cmbText->setEditText(Find_Text);
        cbCaseSensitive->setChecked(Find_CaseSensitive);
        cbWholeWords->setChecked(Find_WholeWords);
        cbHidden->setChecked(Find_HiddenFiles);
        cbSystem->setChecked(Find_SystemFiles);
        cbSize->setChecked(Find_BySize);
        cbDate->setChecked(Find_ByDate);
        // The radios are set before SizeClick and DateClick (682), so the enabling reflects the
        // loaded choices.
        CheckRadio(FSizeGroup, Find_SizeType);
        // A stored index outside the list selects nothing rather than a wrong item.
        cmbAtLeast->setCurrentIndex(Find_SizeAtLeast >= 0 && Find_SizeAtLeast < cmbAtLeast->count() ? Find_SizeAtLeast : -1);
        // QSpinBox clamps the stored value to 0..32767.
        edSize->setValue(Find_SizeSpecify);
        cmbCreated->setCurrentIndex(Find_DateCreated >= 0 && Find_DateCreated < cmbCreated->count() ? Find_DateCreated : -1);
        CheckRadio(FDateGroup, Find_DateType);
        SizeClick();
        DateClick();
        return;
    }
    Find_Advanced = blnAdvanced;
    Find_Text = cmbText->currentText();
    Find_CaseSensitive = cbCaseSensitive->isChecked();
    Find_WholeWords = cbWholeWords->isChecked();
    Find_HiddenFiles = cbHidden->isChecked();
    Find_SystemFiles = cbSystem->isChecked();
    Find_BySize = cbSize->isChecked();
    Find_ByDate = cbDate->isChecked();
    // Without a checked button the stored choice stays.
    if (FSizeGroup->checkedId() >= 0)
        Find_SizeType = FSizeGroup->checkedId();
    // An index of -1 (nothing selected) is stored as it is.
    Find_SizeAtLeast = cmbAtLeast->currentIndex();
    Find_SizeSpecify = edSize->value();
    Find_DateCreated = cmbCreated->currentIndex();
    if (FDateGroup->checkedId() >= 0)
        Find_DateType = FDateGroup->checkedId();
}

void TfFind::ChangeLanguage()
{
    if (!FindFile[0].isEmpty())
        setWindowTitle(FindFile[0]);
    SetText(btnFind, e_Controls[15]);
    SetText(btnCancel, e_Controls[1]);
    // One text captions both the Help action and the Help button.
    if (!e_Controls[2].isEmpty()) {
        actHelp->setText(e_Controls[2]);
        btnHelp->setText(e_Controls[2]);
    }
    SetText(lblText, FindFile[3]);
    SetText(cbCaseSensitive, FindFile[4]);
    SetText(cbWholeWords, FindFile[5]);
    SetText(cbHidden, FindFile[6]);
    SetText(cbSystem, FindFile[7]);
    SetText(cbSize, FindFile[8]);
    SetText(rbtnSmall, FindFile[9]);
    SetText(rbtnNotBig, FindFile[10]);
    SetText(rbtnBig, FindFile[11]);
    SetText(rbtnSpecifySize, FindFile[12]);
    // Refilling through SetItems keeps the current selection across a language change.
    SetItems(cmbAtLeast, {Text(FindFile, 13, "at Least"), Text(FindFile, 14, "at Most")});
    SetText(cbDate, FindFile[15]);
    SetItems(cmbCreated, {Text(FindFile, 16, "Created"), Text(FindFile, 17, "Modified"), Text(FindFile, 18, "Accessed")});
    SetText(rbtnLastWeek, FindFile[19]);
    SetText(rbtnLastMonth, FindFile[20]);
    SetText(rbtnLastYear, FindFile[21]);
    SetText(rbtnSpecifyDate, FindFile[22]);
    SetText(lblFrom, FindFile[23]);
    SetText(lblTo, FindFile[24]);
}

void TfFind::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Loading on each show discards whatever a cancelled session left in the controls.
    ApplySettings(true);
    cmbText->setFocus();
    // The whole text is selected, so typing replaces the last search text.
    cmbText->lineEdit()->selectAll();
}

void TfFind::btnFindClick()
{
    // The text is trimmed before the history and the settings see it, so "  abc " is added and
    // stored as "abc".
    cmbText->setEditText(cmbText->currentText().trimmed());
    AddComboHistory(cmbText);
    ApplySettings(false);
    accept();
}

TFindCriteria TfFind::Criteria() const
{
    TFindCriteria c;
    c.Text = cmbText->currentText();
    c.CaseSensitive = cbCaseSensitive->isChecked();
    c.WholeWords = cbWholeWords->isChecked();
    c.Advanced = blnAdvanced;
    c.HiddenFiles = cbHidden->isChecked();
    c.SystemFiles = cbSystem->isChecked();
    c.BySize = cbSize->isChecked();
    // checkedId is -1 when no size button is checked. Unlike ApplySettings, this passes -1 on
    // unchanged.
    c.SizeType = FSizeGroup->checkedId();
    c.SizeAtLeast = cmbAtLeast->currentIndex();
    // The text has no group separators (they are off), so a value of 1500 gives "1500".
    c.SizeText = edSize->cleanText();
    c.ByDate = cbDate->isChecked();
    c.DateCreated = cmbCreated->currentIndex();
    c.DateType = FDateGroup->checkedId();
    c.DateFrom = dtpFrom->date();
    c.DateTo = dtpTo->date();
    // Today is read when the criteria are taken, so the Last Week, Last Month and Last Year
    // choices count back from the moment the search starts.
    c.Today = QDate::currentDate();
    return c;
}
