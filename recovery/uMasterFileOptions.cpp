/*
 * Builds the file filter page from four groups: deleted files, attributes, size and date. Each
 * group's sub-controls are enabled only while its check box is on, and the custom size or date
 * fields also need their own radio button. UpdateEnabled runs on every toggle of the listed
 * buttons and once at the end of the constructor. PrepareInfo sets all texts from the language
 * table with English fallbacks, hides the attribute and date groups for a deep scan and resets
 * both dates to today. GetOptions then copies the controls into TMasterFileOptions. When
 * PrepareInfo was told of a deep scan, it lets all attributes pass and turns the date filter off.
 */
#include "recovery/uMasterFileOptions.h"

#include "core/uLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Replaces a drop-down list's items and keeps the chosen one.
void SetItems(QComboBox *c, const QStringList &Items)
{
    // An empty list gives currentIndex -1, which is raised to 0.
    const int keep = std::max(0, c->currentIndex());
    c->clear();
    c->addItems(Items);
    // Keeps the index if it is still valid, otherwise takes the last item. Index 1 in a two-item
    // list stays 1, and an empty Items list leaves -1.
    c->setCurrentIndex(std::min(keep, int(Items.size()) - 1));
}
}  // namespace

TfrmMasterFileOptions::TfrmMasterFileOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterFileOptions"));
    auto *l = new QVBoxLayout(this);
    gbDeleted = new QGroupBox(this);
    cbDeletedOnly = new QCheckBox(gbDeleted);
    (new QVBoxLayout(gbDeleted))->addWidget(cbDeletedOnly);
    gbProperties = new QGroupBox(this);
    cbHidden = new QCheckBox(gbProperties);
    cbSystem = new QCheckBox(gbProperties);
    // Both attribute boxes start checked, so hidden and system files are kept unless the user
    // unchecks them.
    cbHidden->setChecked(true);
    cbSystem->setChecked(true);
    auto *pl = new QHBoxLayout(gbProperties);
    pl->addWidget(cbHidden);
    pl->addWidget(cbSystem);
    pl->addStretch(1);

    gbSize = new QGroupBox(this);
    auto *sl = new QGridLayout(gbSize);
    cbSize = new QCheckBox(gbSize);
    rbtnSmall = new QRadioButton(gbSize);
    rbtnNotBig = new QRadioButton(gbSize);
    rbtnBig = new QRadioButton(gbSize);
    rbtnSpecifySize = new QRadioButton(gbSize);
    rbtnSmall->setChecked(true);
    cmbAtLeast = new QComboBox(gbSize);
    // Empty items hold the two places until PrepareInfo gives their texts. Index 0, "at least", is
    // chosen from the start, and SetItems keeps it.
    cmbAtLeast->addItems({QString(), QString()});
    edSize = new QLineEdit(QStringLiteral("0"), gbSize);
    // Digits only: the limit is a whole number of kilobytes.
    edSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), edSize));
    sl->addWidget(cbSize, 0, 0, 1, 4);
    sl->addWidget(rbtnSmall, 1, 0);
    sl->addWidget(rbtnNotBig, 1, 1);
    sl->addWidget(rbtnBig, 1, 2);
    sl->addWidget(rbtnSpecifySize, 2, 0);
    sl->addWidget(cmbAtLeast, 2, 1);
    sl->addWidget(edSize, 2, 2);

    gbDate = new QGroupBox(this);
    auto *dl = new QGridLayout(gbDate);
    cbDate = new QCheckBox(gbDate);
    cmbCreated = new QComboBox(gbDate);
    // Three places: created, modified and accessed, read back by index in GetOptions.
    cmbCreated->addItems({QString(), QString(), QString()});
    rbtnLastWeek = new QRadioButton(gbDate);
    rbtnLastMonth = new QRadioButton(gbDate);
    rbtnLastYear = new QRadioButton(gbDate);
    rbtnSpecifyDate = new QRadioButton(gbDate);
    rbtnLastWeek->setChecked(true);
    lblFrom = new QLabel(gbDate);
    lblTo = new QLabel(gbDate);
    dtpFrom = new QDateEdit(gbDate);
    dtpTo = new QDateEdit(gbDate);
    dtpFrom->setCalendarPopup(true);
    dtpTo->setCalendarPopup(true);
    dl->addWidget(cbDate, 0, 0, 1, 2);
    dl->addWidget(cmbCreated, 0, 2, 1, 2);
    dl->addWidget(rbtnLastWeek, 1, 0);
    dl->addWidget(rbtnLastMonth, 1, 1);
    dl->addWidget(rbtnLastYear, 1, 2);
    dl->addWidget(rbtnSpecifyDate, 2, 0);
    dl->addWidget(lblFrom, 2, 1);
    dl->addWidget(dtpFrom, 2, 2);
    dl->addWidget(lblTo, 3, 1);
    dl->addWidget(dtpTo, 3, 2);

    l->addWidget(gbDeleted);
    l->addWidget(gbProperties);
    l->addWidget(gbSize);
    l->addWidget(gbDate);
    l->addStretch(1);
    // toggled fires on unchecking as well as checking, so switching radio buttons calls
    // UpdateEnabled twice. It only sets enabled states, so the second call gives the same result.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{cbSize, cbDate, rbtnSmall, rbtnNotBig, rbtnBig,
                                                                       rbtnSpecifySize, rbtnLastWeek, rbtnLastMonth,
                                                                       rbtnLastYear, rbtnSpecifyDate})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void TfrmMasterFileOptions::UpdateEnabled()
{
    const bool size = cbSize->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{rbtnSmall, rbtnNotBig, rbtnBig, rbtnSpecifySize})
        w->setEnabled(size);
    // For example, with the size filter on and Medium chosen, the four size buttons are enabled
    // while the combo box and edit field stay disabled.
    cmbAtLeast->setEnabled(size && rbtnSpecifySize->isChecked());
    edSize->setEnabled(size && rbtnSpecifySize->isChecked());
    const bool date = cbDate->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{cmbCreated, rbtnLastWeek, rbtnLastMonth, rbtnLastYear, rbtnSpecifyDate})
        w->setEnabled(date);
    // The From and To fields need both the date filter and "Between".
    const bool range = date && rbtnSpecifyDate->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblFrom, lblTo, dtpFrom, dtpTo})
        w->setEnabled(range);
}

void TfrmMasterFileOptions::PrepareInfo(bool DeepAnalyse)
{
    IsDeepAnalyse = DeepAnalyse;
    const TLanguageTexts &t = MasterFileOptions;
    cbDeletedOnly->setText(TextOr(t[2], "Deleted files only"));
    cbHidden->setText(TextOr(t[3], "Hidden files"));
    cbSystem->setText(TextOr(t[4], "System files"));
    cbSize->setText(TextOr(t[5], "Filter by size"));
    rbtnSmall->setText(TextOr(t[6], "Small (up to 100 KB)"));
    rbtnNotBig->setText(TextOr(t[7], "Medium (100 KB to 1 MB)"));
    rbtnBig->setText(TextOr(t[8], "Large (1 MB and more)"));
    rbtnSpecifySize->setText(TextOr(t[9], "Size in KB:"));
    SetItems(cmbAtLeast, {TextOr(t[10], "at least"), TextOr(t[11], "at most")});
    cbDate->setText(TextOr(t[12], "Filter by date"));
    SetItems(cmbCreated, {TextOr(t[13], "Created"), TextOr(t[14], "Modified"), TextOr(t[15], "Accessed")});
    rbtnLastWeek->setText(TextOr(t[16], "Last week"));
    rbtnLastMonth->setText(TextOr(t[17], "Last month"));
    rbtnLastYear->setText(TextOr(t[18], "Last year"));
    rbtnSpecifyDate->setText(TextOr(t[19], "Between"));
    lblFrom->setText(TextOr(t[20], "From:"));
    lblTo->setText(TextOr(t[21], "To:"));
    // A deep scan has no attributes or dates to filter, so those groups are hidden.
    gbProperties->setVisible(!DeepAnalyse);
    gbDate->setVisible(!DeepAnalyse);
    // Both dates return to today on every PrepareInfo, discarding a range chosen before.
    dtpFrom->setDate(QDate::currentDate());
    dtpTo->setDate(QDate::currentDate());
}

void TfrmMasterFileOptions::GetOptions(TMasterFileOptions &o) const
{
    o.DeletedOnly = cbDeletedOnly->isChecked();
    // A deep scan's files have no attributes and no dates: everything is kept.
    o.HiddenFiles = IsDeepAnalyse || cbHidden->isChecked();
    o.SystemFiles = IsDeepAnalyse || cbSystem->isChecked();
    o.FilterBySize = cbSize->isChecked();
    // stSpecified is the result whenever none of the first three buttons is checked.
    o.SizeType = rbtnSmall->isChecked() ? stSmall : rbtnNotBig->isChecked() ? stNotBig : rbtnBig->isChecked() ? stBig
                                                                                                           : stSpecified;
    // Index 0 means at least; index 1, and -1 on an empty list, mean at most.
    o.SizeAtLeast = cmbAtLeast->currentIndex() == 0;
    bool ok = false;
    // The validator allows zero digits, and an empty text fails toLongLong, giving 0.
    const Int64 kb = edSize->text().trimmed().toLongLong(&ok);
    o.SizeInKB = ok ? kb : 0;
    // Off for a deep scan even if the hidden check box is still checked from an earlier run.
    o.FilterByDate = !IsDeepAnalyse && cbDate->isChecked();
    // Index 1 gives modified and 2 gives accessed; any other index, including -1, gives created.
    o.DateAttribute = cmbCreated->currentIndex() == 1 ? daModified : cmbCreated->currentIndex() == 2 ? daAccessed : daCreated;
    o.DateType = rbtnLastWeek->isChecked()    ? dtLastWeek
                 : rbtnLastMonth->isChecked() ? dtLastMonth
                 : rbtnLastYear->isChecked()  ? dtLastYear
                                              : dtSpecify;
    // Both dates are copied whatever DateType is.
    o.DateFrom = dtpFrom->date();
    o.DateTo = dtpTo->date();
}
