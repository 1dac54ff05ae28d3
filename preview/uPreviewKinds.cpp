/*
 * Maps a file name's extension to one of the preview's content tables and to a preload limit in
 * bytes. PreviewKey cuts out the lower-cased extension. PreviewTableOfKey and GetMaxPreviewSize
 * both search the same lazily built, read-only table list: the first in table order, the second in
 * the order of its own limit list. IsPlayableMediaKey narrows the audio and video tables.
 */
#include "preview/uPreviewKinds.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <utility>

namespace {

QSet<QString> SetOf(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    // fromLatin1 is enough here because every key literal is plain ASCII.
    for (const char *k : keys)
        set.insert(QString::fromLatin1(k));
    return set;
}

struct TTable {
    TPreviewTable Table;
    QSet<QString> Keys;
};

const std::array<TTable, 13> &Tables()
{
    // Built once, on first use. The first table that holds a key wins, so a key listed twice, such
    // as "shtml" in Html and Text, resolves to Html. The 13 entries fill the array exactly.
    static const std::array<TTable, 13> tables = {{
        {TPreviewTable::Image,
         SetOf({"bw",  "bmp", "cel", "cut", "dib", "emf", "fax", "g3",  "g4",  "gif",  "icb", "ico", "jfif", "jpe",
                "jpeg", "jpg", "pal", "pbm", "pcc", "pcd", "pcx", "pdd", "pgm", "pic", "png",  "ppm", "psd", "psp",
                "rgb", "rgba", "rla", "rle", "rpf", "scr", "sgi", "tga", "tif", "tiff", "vda", "vst", "win", "wmf"})},
        {TPreviewTable::RAW,
         SetOf({"032", "3fr", "arw", "bay", "bmq", "cr2", "crw", "cs1", "dc2", "dcr", "dng", "erf", "fff", "k25", "kdc",
                "mef", "mos", "mrw", "nef", "orf", "pef", "pxn", "qtk", "raf", "raw", "rdc", "sr2", "srf", "x3f"})},
        {TPreviewTable::Audio, SetOf({"aac", "ac3", "ape", "dts", "flac", "m4a", "mid", "mka", "mp2", "mp3", "mpa", "mpc",
                                      "ofr", "ogg", "ra", "tta", "wav", "wma"})},
        // "avs" files are AviSynth scripts that name other files: they show as text and
        // never reach a demuxer.
        {TPreviewTable::Video, SetOf({"3gp", "asf", "avi", "avm", "dat", "flv", "mkv", "mov", "mp4", "mpeg", "mpg",
                                      "nsv", "ogm", "rm", "rmvb", "tp", "ts", "vob", "wmv"})},
        {TPreviewTable::Document, SetOf({"doc", "docx", "dot", "odp", "ods", "odt", "pdb", "wpd", "wri"})},
        {TPreviewTable::Spreadsheet, SetOf({"xla", "xlam", "xls", "xlsm", "xlsx", "xlt", "xltm", "xltx"})},
        {TPreviewTable::PDF, SetOf({"pdf"})},
        {TPreviewTable::Html, SetOf({"htm", "html", "shtml"})},
        {TPreviewTable::Archive,
         SetOf({"001", "7z",   "arj", "bz2", "bzip2", "cab", "chi", "chm",  "chq",    "chw", "cpio", "deb",
                "dmg", "fat",  "gz",  "gzip", "hfs", "hxi",  "hxq", "hxr", "hxs",  "hxw",    "img", "jar",  "lha",
                "lit", "lzh",  "lzma", "lzma86", "mbr", "msi", "msp", "nsis", "ntfs", "r00", "rar", "rpm", "swm",
                "tar", "taz",  "tbz", "tbz2", "tgz", "tpz",  "vhd", "wim", "xar",  "xpi",    "z",   "zip"})},
        // A Delphi package is a program library: the program frame shows it.
        {TPreviewTable::Executable, SetOf({"bpl", "dll", "exe"})},
        {TPreviewTable::Mail, SetOf({"", "eml", "mbs", "msg", "tbb", "tbn"})},
        {TPreviewTable::Contact, SetOf({"contact", "vcard", "vcf"})},
        {TPreviewTable::Text,
         SetOf({"avs", "bdsproj", "cfg", "cmd",   "css",   "csv", "dfm", "dpr", "dtd", "h",   "hhc", "hhk",
                "hhp",     "identcache", "inf", "ini", "js",  "lng", "local", "log", "mht", "msc", "nsi",
                "pas",     "php", "rtf",   "sep",   "shtml", "txt", "url", "vbs", "wpl", "wsf", "xml"})},
    }};
    return tables;
}

}  // namespace

QString PreviewKey(const QString &FileName)
{
    // Either separator counts, so both Windows and POSIX paths work. lastIndexOf gives -1 when a
    // character is absent.
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name is no extension: for "a.b/c" the dot (1) lies before the slash
    // (3), so the key is empty. A trailing dot also gives an empty key, through mid.
    if (dot < 0 || dot < slash)
        return {};
    return FileName.mid(dot + 1).toLower();
}

TPreviewTable PreviewTableOfKey(const QString &Key)
{
    // Keys are matched lower-cased, so "JPG" finds the Image table.
    const QString key = Key.toLower();
    for (const TTable &t : Tables())
        if (t.Keys.contains(key))
            return t.Table;
    return TPreviewTable::None;
}

qint64 GetMaxPreviewSize(const QString &Key)
{
    constexpr qint64 MiB = 1 << 20;
    // The limit table is tried in its own order, without the RAW table: a RAW key falls
    // through to the default.
    static const std::pair<TPreviewTable, qint64> limits[] = {
        {TPreviewTable::Image, 64 * MiB},       {TPreviewTable::Audio, 512 * MiB},  {TPreviewTable::Video, 0},
        {TPreviewTable::Document, 128 * MiB},   {TPreviewTable::Spreadsheet, 64 * MiB}, {TPreviewTable::PDF, 128 * MiB},
        {TPreviewTable::Html, 8 * MiB},         {TPreviewTable::Archive, 512 * MiB}, {TPreviewTable::Executable, 128 * MiB},
        {TPreviewTable::Mail, 512 * MiB},       {TPreviewTable::Contact, 128 * MiB}, {TPreviewTable::Text, 8 * MiB},
    };
    const QString key = Key.toLower();
    // Each limit entry scans every table. So "jpg" yields Image's 64 MiB, and "shtml" gets Html's
    // 8 MiB, because Html also precedes Text here. A RAW key such as "cr2", or an unknown key,
    // gets the 128 MiB default.
    for (const auto &[table, limit] : limits)
        for (const TTable &t : Tables())
            if (t.Table == table && t.Keys.contains(key))
                return limit;
    return 128 * MiB;
}

bool IsPlayableMediaKey(const QString &Key)
{
    const QString key = Key.toLower();
    const TPreviewTable table = PreviewTableOfKey(key);
    // "mid" and "ofr" sit in the Audio table but are excluded here, so "MP3" is playable and "MID"
    // is not.
    return (table == TPreviewTable::Audio || table == TPreviewTable::Video) && key != QLatin1String("mid")
           && key != QLatin1String("ofr");
}
