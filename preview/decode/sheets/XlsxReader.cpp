// Office Open XML workbooks: xl/workbook.xml names the sheets and the active tab, its
// relationships lead to each sheet's part; xl/sharedStrings.xml holds the shared strings and
// xl/styles.xml the number formats of the cell styles. A cell shows its cached value: shared
// (t="s"), inline (t="inlineStr"), a formula's string (t="str"), a boolean, an error, or a
// number under its style's format.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/decode/documents/SafeXml.h"
#include "preview/decode/sheets/Workbook.h"

#include <map>

namespace plendor::decode::sheets {

namespace {

// Upper bound for each read of the shared strings and sheet parts (512 MiB); styles, workbook and
// relationships use smaller bounds.
constexpr std::size_t kPartCap = 512u << 20;

struct NumberFormat {
    int Id = 0;
    QString Code;
};

// Custom is filled from numFmt entries; CellFormats is indexed by a cell's s attribute, and each
// entry's Code is filled in after the whole part is read.
struct Styles {
    std::map<int, QString> Custom;       // numFmtId -> formatCode
    std::vector<NumberFormat> CellFormats;  // by the cell's s attribute
};

QString Attr(QXmlStreamReader &r, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// The text of a string item (si or is): its t elements, plain or in rich runs, without the
// phonetic guides (rPh).
QString ReadStringItem(SafeXml &xml)
{
    QString text;
    QXmlStreamReader &r = xml.Reader();
    // Called while positioned on the si or is start tag; the loop ends at the end tag with that
    // local name.
    const QString end = xml.LocalName().toString();
    // A depth counter rather than a flag, so nested rPh elements do not end the skip too early.
    int phonetic = 0;
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
        if (t == QXmlStreamReader::StartElement) {
            // readElementText gathers the text of t and its children and leaves the reader on t's
            // end tag, so that end tag never reaches this loop.
            if (xml.LocalName() == u"rPh")
                ++phonetic;
            else if (xml.LocalName() == u"t" && !phonetic)
                text += r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (t == QXmlStreamReader::EndElement) {
            if (xml.LocalName() == u"rPh" && phonetic)
                --phonetic;
            else if (xml.LocalName() == end)
                break;
        }
    }
    return text;
}

std::vector<QString> ReadSharedStrings(ArchiveReader &zip)
{
    std::vector<QString> strings;
    std::string part;
    // A missing or unreadable part yields no strings; every t="s" cell then shows empty and is
    // skipped.
    if (zip.Read("xl/sharedStrings.xml", part, kPartCap) != ArchiveStatus::Ok)
        return strings;
    SafeXml xml(part);
    // Each si gets the next index in document order, matching the numbers t="s" cells store.
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next())
        if (t == QXmlStreamReader::StartElement && xml.Reader().name() == u"si")
            strings.push_back(ReadStringItem(xml));
    return strings;
}

Styles ReadStyles(ArchiveReader &zip)
{
    Styles styles;
    std::string part;
    // Without a readable styles part every cell uses the general format.
    if (zip.Read("xl/styles.xml", part, 64u << 20) != ArchiveStatus::Ok)
        return styles;
    SafeXml xml(part);
    bool inCellXfs = false;
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
        QXmlStreamReader &r = xml.Reader();
        if (t == QXmlStreamReader::StartElement) {
            if (r.name() == u"numFmt") {
                // A later numFmt with the same id overwrites an earlier one.
                styles.Custom[Attr(r, QLatin1StringView("numFmtId")).toInt()] = Attr(r, QLatin1StringView("formatCode"));
            } else if (r.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (r.name() == u"xf" && inCellXfs && styles.CellFormats.size() < 65536) {
                // Only xf entries inside cellXfs count, up to 65536 of them; the position of each
                // is the index a cell's s attribute names.
                NumberFormat f;
                f.Id = Attr(r, QLatin1StringView("numFmtId")).toInt();
                styles.CellFormats.push_back(f);
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    // Codes are resolved after parsing, so the lookup works whether numFmts comes before or after
    // cellXfs; built-in ids keep an empty code and are handled by id.
    for (NumberFormat &f : styles.CellFormats) {
        const auto it = styles.Custom.find(f.Id);
        if (it != styles.Custom.end())
            f.Code = it->second;
    }
    return styles;
}

// A relationship target relative to xl/, or absolute from the package's root.
std::string PartOf(const QString &target)
{
    // An absolute target drops only its leading slash: "/xl/worksheets/a.xml" gives
    // "xl/worksheets/a.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1).toStdString();
    QStringList parts = QStringLiteral("xl").split(QLatin1Char('/'));
    // Segments are applied to "xl": "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
    // "../x.xml" gives "x.xml"; a .. at the root is dropped, so the path never climbs above the
    // package root.
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (!p.isEmpty() && p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/')).toStdString();
}

// "-12", "3.25": at most 15 digits, no exponent, no leading zeros, no trailing zeros after
// the point; what the general format shows unchanged.
bool IsPlainNumber(const QString &v)
{
    qsizetype i = v.startsWith(QLatin1Char('-')) ? 1 : 0;
    int digits = 0;
    qsizetype dot = -1;
    for (qsizetype k = i; k < v.size(); ++k) {
        const QChar c = v[k];
        if (c == QLatin1Char('.') && dot < 0)
            dot = k;
        else if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else
            return false;
    }
    // The count excludes the sign and the point; "", "-" and "." have no digits and go to the
    // formatter.
    if (digits == 0 || digits > 15)
        return false;
    // A leading zero is allowed only as the single digit before the point: "0", "0.5" and "-0.5"
    // pass, while "007" and "01.5" fail.
    if (v.size() - i > 1 && v[i] == QLatin1Char('0') && (dot < 0 || dot != i + 1))
        return false;
    // A point needs digits on both sides and no trailing zero: "3.", ".5" and "2.50" fail, while
    // "10" passes.
    if (dot >= 0 && (dot == v.size() - 1 || v.endsWith(QLatin1Char('0')) || dot == i))
        return false;
    return true;
}

// Holds references to the shared strings and styles, which must outlive it. It also holds the
// book's date system and a cell count that carries across sheets, so MaxBookCells bounds the whole
// book.
struct Reader {
    const std::vector<QString> &Strings;
    const Styles &Style;
    bool Date1904 = false;
    std::size_t Cells = 0;

    QString CellText(const QString &type, const QString &value, int style) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            // A shared index that is non-numeric or out of range shows empty rather than failing
            // the sheet.
            const qsizetype i = value.toLongLong(&ok);
            return ok && i >= 0 && std::size_t(i) < Strings.size() ? Strings[std::size_t(i)] : QString();
        }
        // Only "1", after trimming, is TRUE; any other value is FALSE.
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Formula strings, errors and inline strings show as stored; inline text has already been
        // gathered by ReadStringItem.
        if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("inlineStr"))
            return value;
        // A numeric cell without a value shows nothing and is skipped by the caller.
        if (value.isEmpty())
            return {};
        NumberFormat f;
        // A missing style (-1) or an out-of-range one keeps id 0 with no code, which is the
        // general format.
        if (style >= 0 && std::size_t(style) < Style.CellFormats.size())
            f = Style.CellFormats[std::size_t(style)];
        // Most cells are plain numbers under the general format, stored as short as they show:
        // they are shown as stored, without a round trip through a double.
        if (f.Id == 0 && f.Code.isEmpty() && IsPlainNumber(value))
            return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that does not parse as a number is shown as it stands.
        if (!ok)
            return value;
        return FormatXlsxNumber(number, f.Code, f.Id, Date1904);
    }

    bool ReadSheet(const std::string &part, Sheet &sheet)
    {
        // The largest part by far: read without namespace processing, by local names.
        SafeXml xml(part, false);
        QXmlStreamReader &r = xml.Reader();
        int nextRow = 0;
        for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
            if (t != QXmlStreamReader::StartElement || xml.LocalName() != u"row")
                continue;
            bool ok = false;
            // r is 1-based; when it is missing, ok is false and the row follows the previous one.
            int rowIndex = r.attributes().value(QLatin1StringView("r")).toInt(&ok) - 1;
            // Rows come in order; one without a number, or out of order, follows the last.
            if (!ok || rowIndex < nextRow || rowIndex >= MaxSheetRows)
                rowIndex = nextRow;
            // nextRow itself reaches MaxSheetRows after the last allowed row, which ends the
            // sheet.
            if (rowIndex >= MaxSheetRows)
                break;
            nextRow = rowIndex + 1;
            SheetRow row;
            row.Index = rowIndex;
            int nextCol = 0;
            for (t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
                if (t == QXmlStreamReader::EndElement && xml.LocalName() == u"row")
                    break;
                if (t != QXmlStreamReader::StartElement || xml.LocalName() != u"c")
                    continue;
                // A cell without a usable r takes the column after the previous cell. One whose r
                // lies left of it is pushed right: r="B1" after C1 becomes column D.
                int col = nextCol, refRow = 0;
                const QXmlStreamAttributes attributes = r.attributes();
                const QStringView ref = attributes.value(QLatin1StringView("r"));
                if (!ref.isEmpty() && ParseCellRef(ref, col, refRow) && col < nextCol)
                    col = nextCol;  // cells of a row come left to right
                const QString type = attributes.value(QLatin1StringView("t")).toString();
                const QStringView styleText = attributes.value(QLatin1StringView("s"));
                // No s attribute gives -1, which CellText treats as the general format.
                const int style = styleText.isEmpty() ? -1 : styleText.toInt();
                QString value;
                for (t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
                    if (t == QXmlStreamReader::EndElement && xml.LocalName() == u"c")
                        break;
                    if (t != QXmlStreamReader::StartElement)
                        continue;
                    // Both reads leave the reader on the child's end tag, so only the c end tag
                    // closes this loop.
                    if (xml.LocalName() == u"v")
                        value = r.readElementText(QXmlStreamReader::SkipChildElements);
                    else if (xml.LocalName() == u"is")
                        value = ReadStringItem(xml);
                }
                // A column past the grid is skipped without advancing nextCol.
                if (col >= MaxSheetCols)
                    continue;
                nextCol = col + 1;
                QString text = CellText(type, value, style);
                // Empty texts are neither stored nor counted, which keeps rows sparse.
                if (text.isEmpty())
                    continue;
                // The count carries across sheets, so once it passes the limit each later sheet
                // stops at its first shown cell.
                if (++Cells > MaxBookCells)
                    return true;  // the rest is left out; what was read shows
                sheet.ColCount = std::max(sheet.ColCount, col + 1);
                row.Cells.emplace_back(col, std::move(text));
            }
            // Rows with no shown cell are dropped; RowCount ends one past the last row kept.
            if (!row.Cells.empty()) {
                sheet.RowCount = rowIndex + 1;
                sheet.Rows.push_back(std::move(row));
            }
        }
        // ReadXlsx does not check this result, so a sheet with malformed XML keeps the cells read
        // before the error.
        return xml.Ok();
    }
};

}  // namespace

// Reads workbook.xml for sheet names, the active tab and the date system, and maps relationship
// ids to part names. It then reads shared strings and styles once, and reads each sheet through
// one Reader.
BookResult ReadXlsx(std::span<const std::uint8_t> bytes)
{
    BookResult out;
    const std::unique_ptr<ArchiveReader> zip = ArchiveReader::FromMemory(bytes);
    std::string part;
    // Without a readable workbook.xml the result keeps the default Damaged status.
    if (zip->Read("xl/workbook.xml", part, 64u << 20) != ArchiveStatus::Ok) {
        out.Message = "the workbook has no readable xl/workbook.xml";
        return out;
    }
    std::vector<std::pair<QString, QString>> sheetIds;  // name, relationship id
    bool date1904 = false;
    {
        SafeXml xml(part);
        QXmlStreamReader &r = xml.Reader();
        for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
            if (t != QXmlStreamReader::StartElement)
                continue;
            // At most MaxSheets sheets are kept, in document order, which is the order activeTab
            // counts in.
            if (r.name() == u"sheet" && sheetIds.size() < std::size_t(MaxSheets)) {
                QString id;
                for (const QXmlStreamAttribute &a : r.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                sheetIds.emplace_back(Attr(r, QLatin1StringView("name")), id);
            } else if (r.name() == u"workbookView") {
                bool ok = false;
                const int tab = Attr(r, QLatin1StringView("activeTab")).toInt(&ok);
                // activeTab is 0-based and ActiveSheet 1-based; a missing or unparsable attribute
                // gives sheet 1, and a later workbookView overrides an earlier one.
                out.Book.ActiveSheet = ok ? tab + 1 : 1;
            } else if (r.name() == u"workbookPr") {
                const QString v = Attr(r, QLatin1StringView("date1904"));
                // Only "1" or "true" turns on the 1904 date system, for every number in the book.
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
        // Only a parse error in this part fails the book; failures in the other parts just leave
        // their data out.
        if (!xml.Ok()) {
            out.Message = "xl/workbook.xml: " + xml.Error().toStdString();
            return out;
        }
    }
    std::map<QString, QString> targets;
    // Without the relationships part every sheet falls back to the sheetN.xml name below.
    if (zip->Read("xl/_rels/workbook.xml.rels", part, 16u << 20) == ArchiveStatus::Ok) {
        SafeXml xml(part);
        QXmlStreamReader &r = xml.Reader();
        for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next())
            if (t == QXmlStreamReader::StartElement && r.name() == u"Relationship")
                targets[Attr(r, QLatin1StringView("Id"))] = Attr(r, QLatin1StringView("Target"));
    }
    // Read once and shared by reference through the Reader for every sheet.
    const std::vector<QString> strings = ReadSharedStrings(*zip);
    const Styles styles = ReadStyles(*zip);
    Reader reader{strings, styles, date1904};
    for (std::size_t i = 0; i < sheetIds.size(); ++i) {
        Sheet sheet;
        sheet.Name = sheetIds[i].first;
        // A missing relationship falls back to xl/worksheets/sheetN.xml, N being the sheet's
        // 1-based position: the third sheet reads sheet3.xml.
        const auto it = targets.find(sheetIds[i].second);
        // A sheet without its part (a chart sheet, a damaged link) shows empty.
        const std::string name = it != targets.end() ? PartOf(it->second) : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // A sheet whose part cannot be read is still added, empty, so positions keep matching
        // ActiveSheet.
        if (zip->Read(name, part, kPartCap) == ArchiveStatus::Ok)
            reader.ReadSheet(part, sheet);
        out.Book.Sheets.push_back(std::move(sheet));
    }
    out.Status = BookStatus::Ok;
    return out;
}

}  // namespace plendor::decode::sheets
