#pragma once
// Small found files made to hurt the preview: markup nested or long enough to hold Qt's
// layout for minutes, headers with hundreds of thousands of names. Shared by the pane's
// tests and the layout benchmark.
#include <QByteArray>
#include <vector>

namespace hostile {

// Words and blanks, no line break, Size bytes.
inline QByteArray LongLine(int Size = 1 << 20)
{
    QByteArray line;
    line.reserve(Size);
    while (line.size() < Size)
        line += "lorem ipsum dolor sit amet ";
    line.truncate(Size);
    return line;
}

inline QByteArray NestedTables(int Depth)
{
    return "<html><body>" + QByteArray("<table border=1><tr><td>cell<td>").repeated(Depth) + "deep"
        + QByteArray("</td></tr></table>").repeated(Depth) + "</body></html>";
}

inline QByteArray NestedDivs(int Depth)
{
    return "<html><body>" + QByteArray("<div style=\"margin-left:1px\">").repeated(Depth) + "deep"
        + QByteArray("</div>").repeated(Depth) + "</body></html>";
}

inline QByteArray HtmlMail(const QByteArray &Html, const QByteArray &To = "b@example.com")
{
    return "From: a@example.com\r\nTo: " + To + "\r\nSubject: hostile\r\nContent-Type: text/html\r\n\r\n" + Html + "\r\n";
}

inline QByteArray Recipients(int Count)
{
    QByteArray to;
    to.reserve(Count * 20);
    for (int i = 0; i < Count; ++i) {
        if (i)
            to += ",\r\n ";
        to += "r" + QByteArray::number(i) + "@example.com";
    }
    return to;
}

inline QByteArray LongContactName(int Chars)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(Chars, 'n') + "\r\nN:" + QByteArray(64, 'n')
        + "\r\nEND:VCARD\r\n";
}

inline QByteArray DeepRtf(int Depth)
{
    return "{\\rtf1 " + QByteArray("{\\b\\i\\fs40 x").repeated(Depth) + QByteArray("}").repeated(Depth) + " "
        + LongLine(1 << 20) + "}";
}

struct TCase {
    const char *What;
    const char *Name;  // the found file's name: its extension chooses the frame
    QByteArray Bytes;
};

// What held the window before the layout was bounded.
inline std::vector<TCase> FreezeCases()
{
    return {
        {"a text of one 1 MiB line", "line.txt", LongLine()},
        {"a page of one 1 MiB line", "line.html", "<html><body><p>" + LongLine() + "</p></body></html>"},
        {"a page of tables nested 24 deep", "tables.html", NestedTables(24)},
        {"a mail of tables nested 24 deep", "tables.eml", HtmlMail(NestedTables(24))},
        {"a page of 20,000 nested divs", "divs.html", NestedDivs(20000)},
        {"a mail of 20,000 nested divs", "divs.eml", HtmlMail(NestedDivs(20000))},
        {"a contact named with 300,000 characters", "name.vcf", LongContactName(300000)},
        {"a mail to 300,000 recipients", "many.eml", HtmlMail("<p>hi</p>", Recipients(300000))},
        {"an RTF of deep groups and a 1 MiB line", "deep.rtf", DeepRtf(5000)},
    };
}

}  // namespace hostile
