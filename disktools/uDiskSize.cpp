/*
 * Lets the user choose a range of a drive, as the whole drive or as a start and a size, and keeps
 * the edits, the unit box and the range bar in step with one TDiskRange. Each user change (a radio
 * button, a unit, typing, a drag) goes into FRange first; the frame then rewrites the other views
 * from FRange and calls Changed. The owner calls PrepareInfo, then SetDiskSize, which makes the
 * range the whole drive; SetSectorRange comes after it when the range should be part of the drive.
 */
#include "disktools/uDiskSize.h"

#include "_shared_units/units/uFormatSettings.h"
#include "core/uLanguage.h"
#include "disktools/uDiskRangeBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {


// The box's index i is used as TSizeUnit(i) and as s_DiskSize[4 + i], so this order must follow
// the unit enum, with sectors at suSectors.
const char *const kUnitNames[SizeUnitCount] = {"Sectors", "Bytes", "KB", "MB", "GB", "TB"};

// A fraction of the drive as exact bytes, aligned down to a 512-byte sector: a drag picks a
// place on the bar, not a byte.
std::int64_t BytesAt(double Fraction, std::int64_t DiskSize)
{
    // A handle at the right end gives the drive's exact size, even when that size is not a
    // multiple of 512 or the double loses low bits.
    if (Fraction >= 1.0)
        return DiskSize;
    const auto bytes = std::int64_t(Fraction * double(DiskSize));
    // Example: DiskSize 1000 and Fraction 0.6 give 600, which aligns down to 512; a negative
    // fraction is clamped to 0.
    return std::clamp<std::int64_t>(bytes / 512 * 512, 0, DiskSize);
}

}  // namespace

TfrDiskSize::TfrDiskSize(QWidget *parent) : QWidget(parent)
{
    rbFullData = new QRadioButton(QStringLiteral("Whole drive"), this);
    rbFullData->setObjectName(QStringLiteral("rbFullData"));
    rbPartialContent = new QRadioButton(QStringLiteral("Part of the drive"), this);
    rbPartialContent->setObjectName(QStringLiteral("rbPartialContent"));
    lblStart = new QLabel(QStringLiteral("Start:"), this);
    edStart = new QLineEdit(this);
    edStart->setObjectName(QStringLiteral("edStart"));
    lblSize = new QLabel(QStringLiteral("Size:"), this);
    edSize = new QLineEdit(this);
    edSize->setObjectName(QStringLiteral("edSize"));
    cmbUnits = new QComboBox(this);
    cmbUnits->setObjectName(QStringLiteral("cmbUnits"));
    for (const char *name : kUnitNames)
        cmbUnits->addItem(QString::fromLatin1(name));
    tbSize = new TDiskRangeBar(this);
    tbSize->setObjectName(QStringLiteral("tbSize"));
    tbSize->setMinimumWidth(318);
    lblStartData = new QLabel(QStringLiteral("0"), this);
    lblEndData = new QLabel(this);
    lblEndData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(rbFullData, 0, 0, 1, 3);
    grid->addWidget(rbPartialContent, 1, 0, 1, 3);
    grid->addWidget(lblStart, 2, 0);
    grid->addWidget(edStart, 2, 1);
    grid->addWidget(cmbUnits, 2, 2);
    grid->addWidget(lblSize, 3, 0);
    grid->addWidget(edSize, 3, 1);
    grid->addWidget(tbSize, 4, 0, 1, 3);
    grid->addWidget(lblStartData, 5, 0);
    grid->addWidget(lblEndData, 5, 1, 1, 2);

    connect(rbFullData, &QRadioButton::toggled, this, [this] { FullDataChanged(); });
    // The box's signals are blocked while SetTexts renames the items, so renaming does not run
    // cmbUnitsChange.
    connect(cmbUnits, &QComboBox::currentIndexChanged, this, [this] { cmbUnitsChange(); });
    // textEdited: only what the user types; the frame's own writes do not come back here.
    connect(edStart, &QLineEdit::textEdited, this, [this] { edStartChange(); });
    connect(edSize, &QLineEdit::textEdited, this, [this] { edSizeChange(); });
    // See eventFilter: of the printable characters, these edits only take digits and, in some
    // units, the decimal separator.
    edStart->installEventFilter(this);
    edSize->installEventFilter(this);
    tbSize->OnDragged = [this](double s, double e) { BarDragged(s, e); };

    // This emits toggled, so FullDataChanged runs here before OnChanged can have been set.
    rbFullData->setChecked(true);
    SetEnabledState();
}

void TfrDiskSize::SetTexts()
{
    rbFullData->setText(TextOr(s_DiskSize[0], "Whole drive"));
    rbPartialContent->setText(TextOr(s_DiskSize[1], "Part of the drive"));
    lblStart->setText(TextOr(s_DiskSize[2], "Start:"));
    lblSize->setText(TextOr(s_DiskSize[3], "Size:"));
    const QSignalBlocker block(cmbUnits);
    for (int i = 0; i < SizeUnitCount; ++i)
        cmbUnits->setItemText(i, TextOr(s_DiskSize[4 + i], kUnitNames[i]));
}

void TfrDiskSize::PrepareInfo(bool FullDataByDefault)
{
    SetTexts();
    (FullDataByDefault ? rbFullData : rbPartialContent)->setChecked(true);
    FullDataChanged();
    // setCurrentIndex only signals when the index changes, so cmbUnitsChange is called explicitly.
    cmbUnits->setCurrentIndex(suSectors);
    cmbUnitsChange();
}

void TfrDiskSize::SetDiskSize(std::int64_t Bytes)
{
    FRange.SetDiskSize(Bytes);
    ShowRange();
    SetEnabledState();
    Changed();
}

void TfrDiskSize::SetSectorRange(std::int64_t FirstSector, std::int64_t SectorsCount)
{
    // Clamping to INT64_MAX / 512 keeps the multiplication by 512 from overflowing; negative
    // values become 0.
    const std::int64_t maxSectors = INT64_MAX / 512;
    FRange.SetRange(std::clamp<std::int64_t>(FirstSector, 0, maxSectors) * 512,
                    std::clamp<std::int64_t>(SectorsCount, 0, maxSectors) * 512);
    ShowRange();
    SetEnabledState();
    Changed();
}

void TfrDiskSize::SetEnabled(bool CanEnabled)
{
    FCanEnabled = CanEnabled;
    SetEnabledState();
}

void TfrDiskSize::SetEnabledState()
{
    // Without a drive size, nothing in the frame can be chosen.
    const bool choice = FCanEnabled && FRange.DiskSize() > 0;
    rbFullData->setEnabled(choice);
    rbPartialContent->setEnabled(choice);
    // The start and size controls, the bar and its labels are enabled only when a part of the
    // drive is chosen.
    const bool partial = choice && rbPartialContent->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblStart, edStart, lblSize, edSize, cmbUnits, tbSize,
                                                       lblStartData, lblEndData})
        w->setEnabled(partial);
}

void TfrDiskSize::FullDataChanged()
{
    FRange.SetFullData(rbFullData->isChecked());
    SetEnabledState();
    Changed();
}

void TfrDiskSize::cmbUnitsChange()
{
    const int i = cmbUnits->currentIndex();
    // The index is -1 when the box has no current item.
    if (i < 0 || i >= SizeUnitCount)
        return;
    // Only the texts change: the range keeps its exact bytes.
    FRange.SetUnit(TSizeUnit(i));
    ShowRange();
}

void TfrDiskSize::edStartChange()
{
    const QString text = edStart->text();
    std::int64_t typed = 0;
    // When the range takes the text but holds bytes other than those typed, the edit is rewritten
    // with the range's value. Otherwise the user's text stays as typed. The size edit is always
    // rewritten, since a new start can change it.
    const bool ok = FRange.SetStartText(text) && ParseUnitText(text, FRange.Unit(), typed);
    if (ok && typed != FRange.StartBytes())
        edStart->setText(FRange.StartText());
    edSize->setText(FRange.SizeText());
    ShowBar();
    Changed();
}

void TfrDiskSize::edSizeChange()
{
    const QString text = edSize->text();
    std::int64_t typed = 0;
    const bool ok = FRange.SetSizeText(text) && ParseUnitText(text, FRange.Unit(), typed);
    // Same rule as edStartChange, with the roles of the two edits swapped.
    if (ok && typed != FRange.SizeBytes())
        edSize->setText(FRange.SizeText());
    edStart->setText(FRange.StartText());
    ShowBar();
    Changed();
}

void TfrDiskSize::BarDragged(double Start, double End)
{
    const std::int64_t disk = FRange.DiskSize();
    const std::int64_t start = BytesAt(Start, disk);
    // The bar is not written back, since it already shows the handles where the drag put them.
    // Example: disk 1,000,000 bytes, Start 0.25 gives 249856 and End 0.5 gives 499712, so the size
    // is 249856.
    FRange.SetRange(start, BytesAt(End, disk) - start);
    edStart->setText(FRange.StartText());
    edSize->setText(FRange.SizeText());
    Changed();
}

void TfrDiskSize::ShowRange()
{
    edStart->setText(FRange.StartText());
    edSize->setText(FRange.SizeText());
    lblEndData->setText(FRange.EndText());
    ShowBar();
}

void TfrDiskSize::ShowBar()
{
    const double disk = double(FRange.DiskSize());
    // With no drive size there is nothing to divide by, so the band covers the whole bar.
    if (disk <= 0) {
        tbSize->SetFractions(0, 1);
        return;
    }
    tbSize->SetFractions(double(FRange.StartBytes()) / disk,
                         double(FRange.StartBytes() + FRange.SizeBytes()) / disk);
}

void TfrDiskSize::Changed()
{
    if (OnChanged)
        OnChanged();
}

bool TfrDiskSize::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == edStart || watched == edSize) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (copy, paste, select all) and editing keys pass; of the characters only
        // digits, and the decimal separator in the units that take decimals.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        // Keys with no printable text, such as Backspace, Delete and the arrows, pass to the edit.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9')
            return false;
        // The decimal separator is refused in whole units such as sectors and bytes.
        if (text == FormatSettings().DecimalSeparator && !IsWholeUnit(FRange.Unit()))
            return false;
        // Returning true swallows the key, so the edit never sees any other printable character.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
