// The entry table of a browsed archive (names cleaned in the helper, the table built, linked
// and sorted in the pane) and the selection report, on small hand-made listings.
#include "preview/decode/archive/EntryName.h"
#include "preview/frames/uArchiveEntries.h"

#include <QStringList>
#include <gtest/gtest.h>

using plendor::decode::CleanEntryName;
using plendor::decode::Row;

namespace {

// Row fields as used here: a folder flag, the raw name, and the size as text, where empty text
// means the archive gives no size.
std::vector<Row> Listing(std::initializer_list<Row> rows)
{
    return std::vector<Row>(rows);
}

// Turns the indices SortedChildren returns back into names, so a whole order can be checked with
// one list comparison; every index must lie within e.
QStringList NamesOf(const TArchiveEntries &e, const std::vector<int> &shown)
{
    QStringList out;
    for (int i : shown)
        out << e[std::size_t(i)].strName;
    return out;
}

}  // namespace

TEST(ArchiveEntryName, CleansWhatAnArchiveMayHideInAName)
{
    const struct {
        std::string Raw;
        std::string Clean;
    } cases[] = {
        {"docs/a.txt", "docs/a.txt"},
        {"docs\\sub\\a.txt", "docs/sub/a.txt"},
        {"/abs//x/./y/", "abs/x/y"},
        {"./a.txt", "a.txt"},
        {"bell\x07\x1b[31mred.txt", "bell[31mred.txt"},
        {"evil\xE2\x80\xAEgpj.exe", "evilgpj.exe"},             // right-to-left override
        {"iso\xE2\x81\xA6late\xE2\x81\xA9.txt", "isolate.txt"},  // isolates
        {"c1\xC2\x85.txt", "c1.txt"},                            // NEL, a C1 control
        {"bad\xFF\xC0\xAF.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt"},  // invalid and overlong bytes
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE2\x80\xAE", ""},
        {"", ""},
        {"caf\xC3\xA9/\xE6\x96\x87.txt", "caf\xC3\xA9/\xE6\x96\x87.txt"},
    };
    // The raw name goes into the failure message, so a failing case can be told apart from the
    // others.
    for (const auto &c : cases)
        EXPECT_EQ(CleanEntryName(c.Raw), c.Clean) << c.Raw;
}

TEST(ArchiveEntryName, LongNamesAreCutOnACharacterBoundary)
{
    // 2000 two-byte characters make 4000 bytes, past the part limit; a cut inside a character
    // would leave an odd byte count, so an even size shows the cut fell between characters.
    std::string longPart;
    for (int i = 0; i < 2000; ++i)
        longPart += "\xC3\xA9";  // 4000 bytes
    const std::string part = CleanEntryName(longPart);
    EXPECT_LE(part.size(), plendor::decode::MaxEntryPartBytes);
    EXPECT_EQ(part.size() % 2, 0u);
    std::string deep;
    // 3000 parts of five bytes give 15000 bytes of short parts, so only the limit on the whole
    // name can shorten this one.
    for (int i = 0; i < 3000; ++i)
        deep += "abcd/";
    EXPECT_LE(CleanEntryName(deep).size(), plendor::decode::MaxEntryNameBytes);
}

TEST(ArchiveEntries, FoldersComeFromTheEntryTypeAndUnnamedEntriesAreNumbered)
{
    // Unnamed entries, empty or a lone space, are numbered in listing order and given the
    // extension passed in: File 1.txt, then File 2.txt.
    TArchiveEntries e = BuildFileTable(Listing({{false, "readme", "0"},
                                                {true, "docs", ""},
                                                {false, "", "10"},
                                                {false, "noext", ""},
                                                {false, " ", "5"}}),
                                       QStringLiteral("txt"));
    ASSERT_EQ(e.size(), 5u);
    EXPECT_FALSE(e[0].IsFolder);  // size 0 without an extension is still a file
    EXPECT_EQ(e[0].iSize, 0);
    EXPECT_TRUE(e[1].IsFolder);
    EXPECT_EQ(e[2].strName, QStringLiteral("File 1.txt"));
    EXPECT_EQ(e[3].iSize, -1);  // no size given
    EXPECT_EQ(e[4].strName, QStringLiteral("File 2.txt"));
    // With no extension passed, the numbered name gets no dot.
    EXPECT_EQ(BuildFileTable(Listing({{false, "", "1"}}), QString())[0].strName, QStringLiteral("File 1"));
}

TEST(ArchiveEntries, ParentsAreLinkedAndFoldersWithoutEntryLeaveTheirFilesAtTheTop)
{
    // docs/a.txt has no docs folder entry, so it stays at the top and keeps only its last part;
    // two top-level a.txt then exist, at indices 1 and 6.
    TArchiveEntries e = BuildFileTable(Listing({{false, "B.txt", "3"},
                                                {false, "docs/a.txt", "1"},  // no docs entry
                                                {true, "Pics", ""},
                                                {false, "Pics/p.jpg", "7"},
                                                {true, "Pics/Old", ""},
                                                {false, "Pics/Old/o.png", "2"},
                                                {false, "a.txt", "4"},
                                                {true, "zeta", ""}}),
                                       QString());
    LinkParents(e);
    EXPECT_EQ(e[1].ParentIndex, -1);
    EXPECT_EQ(e[1].strName, QStringLiteral("a.txt"));
    EXPECT_EQ(e[3].ParentIndex, 2);
    EXPECT_EQ(e[4].ParentIndex, 2);
    EXPECT_EQ(e[5].ParentIndex, 4);
    EXPECT_EQ(e[5].strName, QStringLiteral("o.png"));

    // Folders first; a.txt before B.txt whatever the case; of the two a.txt the later first.
    const std::vector<int> top = SortedChildren(e, -1);
    EXPECT_EQ(NamesOf(e, top), (QStringList{"Pics", "zeta", "a.txt", "a.txt", "B.txt"}));
    // Index 6 ahead of index 1 shows that, of two equal names, the later entry sorts first.
    EXPECT_EQ(top[2], 6);
    EXPECT_EQ(NamesOf(e, SortedChildren(e, 2)), (QStringList{"Old", "p.jpg"}));
}

TEST(ArchiveEntries, TheLastFolderEntryOfAPathHoldsItsFiles)
{
    // Folder d is listed twice, at 0 and 2; d/x comes before the second entry yet still links to
    // it, and d/d is a file named d, not a third folder.
    TArchiveEntries e = BuildFileTable(
        Listing({{true, "d", ""}, {false, "d/x", "1"}, {true, "d", ""}, {false, "d/d", "1"}}), QString());
    LinkParents(e);
    EXPECT_EQ(e[1].ParentIndex, 2);
    EXPECT_EQ(e[3].ParentIndex, 2);
    EXPECT_EQ(e[2].ParentIndex, -1);
}

TEST(ArchiveEntries, SelectionReportCountsFilesAndSkipsTheDotDotRow)
{
    TArchiveEntries e = BuildFileTable(Listing({{true, "f", ""},
                                                {false, "f/one", "100"},
                                                {false, "f/two", "20"},
                                                {true, "f/sub", ""},
                                                {false, "f/unknown", ""}}),
                                       QString());
    LinkParents(e);
    // Children of folder 0; the view puts ".." at row 0, so view row r is shown[r - 1]: row 2 is
    // one (100), row 3 is two (20).
    const std::vector<int> shown = SortedChildren(e, 0);  // sub, one, two, unknown
    ASSERT_EQ(NamesOf(e, shown), (QStringList{"sub", "one", "two", "unknown"}));
    const struct {
        std::vector<int> Rows;  // view rows; 0 is ".."
        int Count;
        bool HasFiles;
        // Size adds only files whose size the archive gives; files with no size count as zero.
        qint64 Size;
    } cases[] = {
        {{0, 2, 3}, 2, true, 120},  // ".." with two files
        {{}, 4, true, 120},         // nothing selected: the whole folder
        {{0}, 4, true, 120},        // only "..": as nothing
        {{1}, 1, false, 0},         // a folder alone
        {{4}, 1, true, 0},          // a size the archive does not give adds nothing
        {{9}, 4, true, 120},        // a row outside
    };
    for (const auto &c : cases) {
        // Row 1 is the folder sub, which counts as an entry but not as a file; row 4 is unknown, a
        // file with no size; row 9 is past the list and counts as no selection.
        const TArchiveInfo info = ArchiveSelectionInfo(e, shown, true, c.Rows);
        EXPECT_EQ(info.Count, c.Count);
        EXPECT_EQ(info.HasFiles, c.HasFiles);
        EXPECT_EQ(info.Size, c.Size);
    }
}

TEST(ArchiveEntries, PackedExtensionOfALoneStream)
{
    const struct {
        const char *Name;
        const char *Ext;
    } cases[] = {{"notes.txt.gz", "txt"}, {"x.gz", ""}, {"a.b.c.bz2", "c"}, {"x.tgz", "tar"}, {"noext", ""}, {"dir.d/x.", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PackedExtensionOf(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Ext)) << c.Name;
}
