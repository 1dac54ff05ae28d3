// The range a disk tool works on: exact bytes behind the frame's edits, the result in
// 512-byte sectors, the clamps at the drive's ends, and the keys the edits take.
#include "_shared_units/units/uFormatSettings.h"
#include "disktools/uDiskRange.h"
#include "disktools/uDiskSize.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// One typed range and its expected result. disk is the drive size in bytes, full chooses the whole
// drive, and the texts are read in unit. The expected start and count are in 512-byte sectors.
struct RangeCase {
    const char *what;
    std::int64_t disk;
    bool full;
    TSizeUnit unit;
    const char *start;  // typed first (nullptr: not typed)
    const char *size;   // typed second
    std::int64_t firstSector, sectors;
};

TEST(DiskRange, TypedRangesGiveExactSectors)
{
    const std::int64_t tb2 = std::int64_t(2) << 40;
    // Worked examples. The whole drive is 1000000 / 512 = 1953.125, so 1953 sectors. "1.5" KB is
    // 1536 bytes, which is sector 3. A start of 1000 with 1900 sectors passes 1953, so the start
    // moves back to 1953 − 1900 = 53. "0.0001" MB is about 105 bytes and truncates to sector 0,
    // while "1" MB on a 4 MiB drive is 2048 sectors.
    const RangeCase cases[] = {
        {"whole drive leaves the last partial sector out", 1000000, true, suSectors, nullptr, nullptr, 0, 1953},
        {"1.5 KB start is sector 3", 1000000, false, suKB, "1.5", nullptr, 3, (1000000 - 1536) / 512},
        {"1,000 bytes start is sector 1", 1000000, false, suBytes, "1,000", nullptr, 1, (1000000 - 1000) / 512},
        {"size beyond the drive is cut to the drive", 1000000, false, suSectors, "0", "99,999", 0, 1953},
        {"large size moves the start back", 1000000, false, suSectors, "1000", "1900", 53, 1900},
        {"start past the end: start at the end, size 0", 1000000, false, suKB, "5000", nullptr, 1953, 0},
        {"a start kept exact on a 2 TB drive", tb2, false, suBytes, "1,234,567,890,123", "512", 1234567890123 / 512, 1},
        {"unparsable start counts as 0", 1000000, false, suSectors, "abc", "10", 0, 10},
        {"a fraction of a sector in MB is truncated", 4 << 20, false, suMB, "0.0001", "1", 0, 2048},
        {"digits beyond 64 bits clamp to the drive", 1000000, false, suBytes, "0", "99999999999999999999999", 0, 1953},
        {"drive size 0", 0, false, suSectors, "5", "5", 0, 0},
    };
    // A fresh range is made for each case. The unit is set before the texts because the texts are
    // parsed in the unit current at that moment.
    for (const RangeCase &c : cases) {
        TDiskRange r;
        r.SetDiskSize(c.disk);
        r.SetFullData(c.full);
        r.SetUnit(c.unit);
        if (c.start)
            r.SetStartText(QString::fromLatin1(c.start));
        if (c.size)
            r.SetSizeText(QString::fromLatin1(c.size));
        EXPECT_EQ(r.FirstSector(), c.firstSector) << c.what;
        EXPECT_EQ(r.SectorsCount(), c.sectors) << c.what;
        // Whatever is typed, the range in bytes never runs past the end of the drive.
        EXPECT_LE(r.StartBytes() + r.SizeBytes(), c.disk) << c.what;
    }
}

TEST(DiskRange, ParsingFollowsTheFormatSettings)
{
    // The format settings are global, so they are saved here and put back at the end for the other
    // tests.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings german = saved;
    german.ThousandSeparator = QStringLiteral(".");
    german.DecimalSeparator = QStringLiteral(",");
    SetFormatSettings(german);
    struct Case {
        const char *text;
        TSizeUnit unit;
        bool ok;
        std::int64_t bytes;
    } cases[] = {
        {"1,5", suKB, true, 1536},
        {"1.536", suBytes, true, 1536},
        {"2,5", suSectors, true, 1024},  // whole units truncate
        {"1,5,5", suKB, false, 0},
        {"-1", suKB, false, 0},
        {"", suKB, false, 0},
    };
    // With "." grouping and "," for decimals: "1,5" KB is 1.5 × 1024 = 1536, and "1.536" bytes is
    // 1536. "2,5" sectors truncates to 2 × 512 = 1024. A second decimal separator, a minus sign or
    // empty text fails.
    for (const Case &c : cases) {
        std::int64_t bytes = 0;
        EXPECT_EQ(ParseUnitText(QString::fromLatin1(c.text), c.unit, bytes), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    EXPECT_EQ(FormatUnitText(1536, suKB), QStringLiteral("1,5"));
    // 1536 MiB is 1,572,864 KB, grouped here with dots.
    EXPECT_EQ(FormatUnitText(std::int64_t(1536) << 20, suKB), QStringLiteral("1.572.864"));
    SetFormatSettings(saved);
}

// The frame: changing the unit rewrites the texts only, so a typed start survives a change to
// a coarse unit and back; the bar cannot move it either.
TEST(DiskSizeFrame, UnitChangeKeepsTheExactStart)
{
    TfrDiskSize f;
    f.PrepareInfo(false);
    f.SetDiskSize(std::int64_t(2) << 40);
    f.edStart->setText(QString());
    // keyClicks goes through the edit's key handling, unlike setText, so the start is taken as
    // typed.
    QTest::keyClicks(f.edStart, QStringLiteral("123456789"));
    EXPECT_EQ(f.FirstSector(), 123456789);
    // The unit values are used as combo indices, so the order of TSizeUnit has to match the
    // combo's entries.
    for (int unit : {suGB, suTB, suMB, suSectors}) {
        f.cmbUnits->setCurrentIndex(unit);
        EXPECT_EQ(f.FirstSector(), 123456789) << "unit " << unit;
    }
    EXPECT_EQ(f.edStart->text(), QStringLiteral("123,456,789"));
    // The size fills the rest of the 2 TiB drive: 2^41 / 512 = 4,294,967,296 sectors, less the
    // start.
    EXPECT_EQ(f.SectorsCount(), (std::int64_t(2) << 40) / 512 - 123456789);
}

TEST(DiskSizeFrame, DecimalSeparatorOnlyInUnitsWithDecimals)
{
    struct Case {
        TSizeUnit unit;
        const char *typed;
        const char *shown;
    } cases[] = {
        {suSectors, "1.5", "15"},
        {suBytes, "1x.5", "15"},
        {suMB, "1.5", "1.5"},
        {suKB, "1a,2", "12"},
    };
    // The typed keys pass the edit's filter. In sectors and bytes no decimal separator is taken,
    // letters are dropped in every unit, and in KB the comma is dropped as well.
    for (const Case &c : cases) {
        TfrDiskSize f;
        f.PrepareInfo(false);
        f.SetDiskSize(std::int64_t(1) << 30);
        f.cmbUnits->setCurrentIndex(c.unit);
        f.edSize->clear();
        QTest::keyClicks(f.edSize, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.edSize->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(DiskSizeFrame, EnabledStateFollowsDriveAndChoice)
{
    TfrDiskSize f;
    f.PrepareInfo(true);
    // A drive of size 0 turns off both choices and the start, and leaves no sectors.
    f.SetDiskSize(0);
    EXPECT_FALSE(f.rbFullData->isEnabled());
    EXPECT_FALSE(f.rbPartialContent->isEnabled());
    EXPECT_FALSE(f.edStart->isEnabled());
    EXPECT_EQ(f.SectorsCount(), 0);
    f.SetDiskSize(1 << 20);
    EXPECT_TRUE(f.rbFullData->isEnabled());
    // The whole drive stays chosen, so the start remains off until partial content is checked.
    EXPECT_FALSE(f.edStart->isEnabled());
    f.rbPartialContent->setChecked(true);
    EXPECT_TRUE(f.edStart->isEnabled());
    // SetEnabled(false) turns the choices and the edits off whatever is chosen.
    f.SetEnabled(false);
    EXPECT_FALSE(f.rbFullData->isEnabled());
    EXPECT_FALSE(f.edSize->isEnabled());
}

}  // namespace
