// The contents of the signature table and of the two file-type catalogues.
#include "engine/e_uSignatures.h"

using namespace e_uSignatures;

// Fills the rows that TSignatureIndex::Build files. Each AddSignature adds a row whose begin
// pattern has two hex digits per byte, and xx marks a byte that may hold anything. The later calls
// attach settings, extra patterns and same-signature texts to rows by extension, so they follow
// the rows they name. Several rows carry one identical pattern, so a sector matching it names
// every one of those rows, in the order they are added here.
void TFileSignatures::FillSignatures()
{
    // Order matters: the carver tries rows in this order, and the first row of an
    // extension carries its lists, its counter and its folder.
    AddSignature(QStringLiteral("386"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // ani, avi, rmi and wav share their first four fixed bytes and the four open ones after them.
    // All four are filed under key 0x4952 (18770, bit 18 of Present word 293) at offset 0, so a
    // sector of any of them compares all four in full. Only the bytes after the open ones tell
    // them apart.
    AddSignature(QStringLiteral("ani"), u"52494646xxxxxxxx41434F4E");
    // The wma row below is the first eight bytes of this pattern, so every sector that matches asf
    // also matches wma. Match names both, asf first.
    AddSignature(QStringLiteral("asf"), u"3026B2758E66CF11A6D900AA0062CE6C");
    AddSignature(QStringLiteral("avi"), u"52494646xxxxxxxx415649204C495354");
    // ax, cpl, dll, exe, fon, ocx, scr, vbx and vxd repeat the 386 pattern exactly. A sector that
    // matches it names all ten rows, 386 first. Their key is 0x5A4D (23117, bit 13 of Present word
    // 361), and the ten patterns sit side by side in that anchor's entries.
    AddSignature(QStringLiteral("ax"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // This row's pattern and its three extra bmp patterns share the first two bytes, so they fall
    // under one key at offset 0. Build numbers a row's patterns one after another, so the four
    // stay neighbours in the sorted entries, and Match's add names bmp once.
    AddSignature(QStringLiteral("bmp"), u"424Dxxxxxx0000000000xxxx00002800");
    // Only four bytes with the third one open. anchorOf still anchors it at offset 0 because the
    // first two bytes are fixed.
    AddSignature(QStringLiteral("bz"), u"425Axx39");
    AddSignature(QStringLiteral("cab"), u"4D534346");
    AddSignature(QStringLiteral("chm"), u"49545346");
    AddSignature(QStringLiteral("cpl"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // The tif row's pattern is the first four bytes of this one, so a cr2 sector names cr2 and
    // then tif.
    AddSignature(QStringLiteral("cr2"), u"49492A0010000000");
    // Its first two bytes are the same two as tif and cr2, so all three share one key at offset 0
    // and are compared in full whenever a sector begins with them.
    AddSignature(QStringLiteral("crw"), u"4949xxxxxxxx4845415043434452");
    // cur, ico, mpeg and mpg all begin with two zero bytes and so share key 0. Any sector that
    // starts that way, a sector of zeros included, passes the bit test and is compared against all
    // four.
    AddSignature(QStringLiteral("cur"), u"0000020001002020");
    // Sixteen rows carry this exact pattern: db, doc, dot, msc, msi, p65, pot, ppp, pps, ppt, vsd,
    // wiz, xla, xls, xlt and xlw. A matching sector names all sixteen in table order, db first,
    // under key 0xCFD0 (53200, bit 16 of Present word 831).
    AddSignature(QStringLiteral("db"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("dll"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    AddSignature(QStringLiteral("doc"), u"D0CF11E0A1B11AE1");
    // Its first four bytes are the whole pattern shared by odp, ods, odt and zip. A docx sector
    // therefore names docx, odp, ods, odt, pptx, xlsx and zip, in that order. The second string is
    // given only to this row, pptx, xlsx and jpg.
    AddSignature(QStringLiteral("docx"), u"504B030414000600",
                 u"2E786D6C504B050600000000xxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    AddSignature(QStringLiteral("dot"), u"D0CF11E0A1B11AE1");
    // Unlike the 386 pattern, byte 8 is open here, so every sector that matches the 386 pattern
    // matches this one too.
    AddSignature(QStringLiteral("drv"), u"4D5Axxxxxx000000xx00xxxxFFFFxx00");
    AddSignature(QStringLiteral("eps"), u"252150532D41646F6265");
    AddSignature(QStringLiteral("exe"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    AddSignature(QStringLiteral("fon"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // The fifth byte is open. The anchor is still the first two bytes, which are fixed.
    AddSignature(QStringLiteral("gif"), u"47494638xx61");
    AddSignature(QStringLiteral("gz"), u"1F8B08");
    AddSignature(QStringLiteral("hlp"), u"3F5F0300");
    // Key 0, like cur, mpeg and mpg.
    AddSignature(QStringLiteral("ico"), u"00000100");
    // jfi, jfif, jpe, jpeg and jpg share this three-byte pattern. Key 0xD8FF (55551) sets bit 63
    // of Present word 867. The five patterns sit together in the entries, and Match names them jfi
    // first.
    AddSignature(QStringLiteral("jfi"), u"FFD8FF");
    AddSignature(QStringLiteral("jfif"), u"FFD8FF");
    AddSignature(QStringLiteral("jpe"), u"FFD8FF");
    AddSignature(QStringLiteral("jpeg"), u"FFD8FF");
    // Of the five rows with this pattern, only jpg gets a second string, and only jpg is named by
    // the settings below.
    AddSignature(QStringLiteral("jpg"), u"FFD8FF",
                 u"FFD9");
    // mdb and mny share their first four bytes and so one key. They part from the fifth byte on.
    AddSignature(QStringLiteral("mdb"), u"000100005374616E64617264204A6474204442");
    AddSignature(QStringLiteral("mid"), u"4D546864");
    AddSignature(QStringLiteral("midi"), u"4D546864");
    AddSignature(QStringLiteral("mny"), u"000100004D534953414D204461746162617365");
    // Its first four bytes are open, so anchorOf files it under an anchor at offset 4 with key
    // 0x6F6D. Match skips that anchor for any span shorter than six bytes.
    AddSignature(QStringLiteral("mov"), u"xxxxxxxx6D6F6F76");
    // The first of three mp3 rows. The two-byte patterns consist of nothing but their anchor
    // bytes, so every sector whose first two bytes hit the key also passes the full comparison.
    AddSignature(QStringLiteral("mp3"), u"FFFB");
    AddSignature(QStringLiteral("mp3"), u"FFFA");
    // Unlike the two rows before it, this pattern has a fixed third byte beyond its anchor that
    // the full comparison checks.
    AddSignature(QStringLiteral("mp3"), u"494433");
    // mpeg and mpg carry the same pattern. Its key is 0, shared with cur and ico.
    AddSignature(QStringLiteral("mpeg"), u"000001BA2100xxxxxx80xxxx000001BB00xx80xxxxxxE1FF");
    AddSignature(QStringLiteral("mpg"), u"000001BA2100xxxxxx80xxxx000001BB00xx80xxxxxxE1FF");
    AddSignature(QStringLiteral("msc"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("msi"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("ocx"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // odp, ods, odt and zip carry this same four-byte pattern, which also begins the docx, pptx
    // and xlsx patterns.
    AddSignature(QStringLiteral("odp"), u"504B0304");
    AddSignature(QStringLiteral("ods"), u"504B0304");
    AddSignature(QStringLiteral("odt"), u"504B0304");
    AddSignature(QStringLiteral("p65"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("pdf"), u"25504446");
    AddSignature(QStringLiteral("png"), u"89504E470D0A1A0A");
    AddSignature(QStringLiteral("pot"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("ppp"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("pps"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("ppt"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("pptx"), u"504B030414000600",
                 u"2E786D6C504B050600000000xxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    AddSignature(QStringLiteral("ppz"), u"4D534346");
    AddSignature(QStringLiteral("psd"), u"38425053");
    // Three fixed bytes: the anchor pair and one more that the full comparison checks.
    AddSignature(QStringLiteral("rar"), u"526172");
    AddSignature(QStringLiteral("rm"), u"2E524D46");
    AddSignature(QStringLiteral("rmi"), u"52494646xxxxxxxx524D494464617461");
    AddSignature(QStringLiteral("rtf"), u"7B5C72746631");
    AddSignature(QStringLiteral("scr"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    AddSignature(QStringLiteral("swf"), u"465753");
    // Fixes bytes 2 to 4, which the 386 pattern leaves open. A sys sector therefore names the ten
    // 386-pattern rows, drv and sys, in table order, with sys between scr and vbx.
    AddSignature(QStringLiteral("sys"), u"4D5A9000030000000400xxxxFFFFxx00");
    AddSignature(QStringLiteral("tif"), u"49492A00");
    // Its first two bytes differ from those of tif, so tif and tiff are filed under different
    // keys.
    AddSignature(QStringLiteral("tiff"), u"4D4D002A");
    AddSignature(QStringLiteral("vbx"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    AddSignature(QStringLiteral("vsd"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("vxd"), u"4D5Axxxxxx0000000400xxxxFFFFxx00");
    // RIFF, the chunk size, then "WAVEfmt ".
    AddSignature(QStringLiteral("wav"), u"52494646xxxxxxxx57415645666D7420");
    AddSignature(QStringLiteral("wiz"), u"D0CF11E0A1B11AE1");
    // A prefix of the asf pattern above. See that row.
    AddSignature(QStringLiteral("wma"), u"3026B2758E66CF11");
    AddSignature(QStringLiteral("wmf"), u"D7CDC69A");
    // Its first byte is open, so anchorOf anchors it at offset 1 with key 0xBE (190). The sector's
    // first byte plays no part in finding it.
    AddSignature(QStringLiteral("wri"), u"xxBE000000AB0000000000000000");
    AddSignature(QStringLiteral("xla"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("xls"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("xlsx"), u"504B030414000600",
                 u"2E786D6C504B050600000000xxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    AddSignature(QStringLiteral("xlt"), u"D0CF11E0A1B11AE1");
    AddSignature(QStringLiteral("xlw"), u"D0CF11E0A1B11AE1");
    // The last row, so it comes last in every Match result it shows up in, after the six rows
    // whose patterns it begins.
    AddSignature(QStringLiteral("zip"), u"504B0304");

    // Forty extensions, each written as its rows above write it, in lower case. The catalogues
    // further down use upper case.
    SetCanDeepSearch(QStringLiteral("ani"));
    SetCanDeepSearch(QStringLiteral("asf"));
    SetCanDeepSearch(QStringLiteral("avi"));
    SetCanDeepSearch(QStringLiteral("bmp"));
    SetCanDeepSearch(QStringLiteral("bz"));
    SetCanDeepSearch(QStringLiteral("cab"));
    SetCanDeepSearch(QStringLiteral("chm"));
    SetCanDeepSearch(QStringLiteral("crw"));
    SetCanDeepSearch(QStringLiteral("cur"));
    SetCanDeepSearch(QStringLiteral("doc"));
    SetCanDeepSearch(QStringLiteral("docx"));
    SetCanDeepSearch(QStringLiteral("gif"));
    SetCanDeepSearch(QStringLiteral("gz"));
    SetCanDeepSearch(QStringLiteral("hlp"));
    SetCanDeepSearch(QStringLiteral("ico"));
    // Of the five extensions sharing the JPEG pattern, only jpg is named here.
    SetCanDeepSearch(QStringLiteral("jpg"));
    SetCanDeepSearch(QStringLiteral("mdb"));
    SetCanDeepSearch(QStringLiteral("mid"));
    SetCanDeepSearch(QStringLiteral("mny"));
    SetCanDeepSearch(QStringLiteral("mov"));
    SetCanDeepSearch(QStringLiteral("mp3"));
    // Of mpeg and mpg, which share one pattern, only mpg is named here.
    SetCanDeepSearch(QStringLiteral("mpg"));
    SetCanDeepSearch(QStringLiteral("odp"));
    SetCanDeepSearch(QStringLiteral("ods"));
    SetCanDeepSearch(QStringLiteral("odt"));
    SetCanDeepSearch(QStringLiteral("pdf"));
    SetCanDeepSearch(QStringLiteral("png"));
    SetCanDeepSearch(QStringLiteral("psd"));
    SetCanDeepSearch(QStringLiteral("rar"));
    SetCanDeepSearch(QStringLiteral("rm"));
    SetCanDeepSearch(QStringLiteral("rmi"));
    SetCanDeepSearch(QStringLiteral("rtf"));
    SetCanDeepSearch(QStringLiteral("swf"));
    SetCanDeepSearch(QStringLiteral("tif"));
    SetCanDeepSearch(QStringLiteral("tiff"));
    SetCanDeepSearch(QStringLiteral("wav"));
    SetCanDeepSearch(QStringLiteral("wma"));
    SetCanDeepSearch(QStringLiteral("wmf"));
    SetCanDeepSearch(QStringLiteral("wri"));
    SetCanDeepSearch(QStringLiteral("zip"));

    // Six extensions, each of them also in the deep-search list above.
    SetCanTruncate(QStringLiteral("gif"));
    SetCanTruncate(QStringLiteral("pdf"));
    SetCanTruncate(QStringLiteral("png"));
    SetCanTruncate(QStringLiteral("rar"));
    SetCanTruncate(QStringLiteral("rtf"));
    SetCanTruncate(QStringLiteral("wmf"));

    // mp3, the only extension with three rows, is the only one given this setting and the minimum
    // size below.
    SetCanSplitIfLastByteNotNil(QStringLiteral("mp3"));

    // Short runs of MPEG frame sync bytes are common in other data; real songs are longer.
    SetMinSize(QStringLiteral("mp3"), 1048576);

    // A sector of an open JPEG that ends with one of these keeps a JPEG start in the next
    // sector from splitting the picture (until its end marker has been seen).
    AddDuplicateBeginData(QStringLiteral("jpg"), u"FFFF");
    AddDuplicateBeginData(QStringLiteral("jpg"), u"FF7F");
    AddDuplicateBeginData(QStringLiteral("jpg"), u"FEFF");
    AddDuplicateBeginData(QStringLiteral("jpg"), u"FE7F");
    AddDuplicateBeginData(QStringLiteral("jpg"), u"2C01");

    // A bitmap's file header ("BM", size, reserved zeros, pixel offset) is followed by the
    // size of its information header: 40 bytes (Windows 3, the row's own pattern), 108
    // and 124 (versions 4 and 5, what most programs write today) and 12 (OS/2 1.x).
    AddOtherBeginData(QStringLiteral("bmp"), u"424Dxxxxxx0000000000xxxx00006C00");
    // The four bmp patterns differ only in byte 14, so at most one of them matches a given sector.
    AddOtherBeginData(QStringLiteral("bmp"), u"424Dxxxxxx0000000000xxxx00007C00");
    AddOtherBeginData(QStringLiteral("bmp"), u"424Dxxxxxx0000000000xxxx00000C00");

    // OLE2 and zip containers share one begin pattern per family; a text inside the
    // file tells the real type. An empty text names the type to fall back on.
    // Microsoft Word
    AddSameSignature(QStringLiteral("doc"), QStringLiteral("doc"),
                     u"4D6963726F736F667420576F7264");
    // Microsoft Excel
    AddSameSignature(QStringLiteral("doc"), QStringLiteral("xls"),
                     u"4D6963726F736F667420457863656C");
    // Microsoft PowerPoint
    AddSameSignature(QStringLiteral("doc"), QStringLiteral("ppt"),
                     u"4D6963726F736F667420506F776572506F696E74");
    // word/_rels
    AddSameSignature(QStringLiteral("docx"), QStringLiteral("docx"),
                     u"776F72642F5F72656C73");
    // xl/_rels
    AddSameSignature(QStringLiteral("docx"), QStringLiteral("xlsx"),
                     u"786C2F5F72656C73");
    // ppt/slides/_rels
    AddSameSignature(QStringLiteral("docx"), QStringLiteral("pptx"),
                     u"7070742F736C696465732F5F72656C73");
    // mimetype + presentation media type
    AddSameSignature(QStringLiteral("odp"), QStringLiteral("odp"),
                     u"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E70726573656E746174696F6E504B0304");
    // mimetype + spreadsheet media type
    AddSameSignature(QStringLiteral("odp"), QStringLiteral("ods"),
                     u"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E7370726561647368656574504B");
    // mimetype + text media type
    AddSameSignature(QStringLiteral("odp"), QStringLiteral("odt"),
                     u"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E74657874504B");
    // fall-back
    AddSameSignature(QStringLiteral("odp"), QStringLiteral("zip"),
                     u"");
}

// Seven groups with language ids 5 to 11, added in order. FillMasterFileTypes files its types
// under group numbers 0 to 6, as many numbers as groups added here.
void TFileSignatures::FillMasterFileTypeGroups()
{
    // Language ids of the group captions in the section "MasterFileTypes".
    AddFileTypeGroup(MasterFileTypeGroups, 5);
    AddFileTypeGroup(MasterFileTypeGroups, 6);
    AddFileTypeGroup(MasterFileTypeGroups, 7);
    AddFileTypeGroup(MasterFileTypeGroups, 8);
    AddFileTypeGroup(MasterFileTypeGroups, 9);
    AddFileTypeGroup(MasterFileTypeGroups, 10);
    AddFileTypeGroup(MasterFileTypeGroups, 11);
}

// Each entry gives a group number, an upper-case extension and a caption that ends with its
// wildcard. The entries run through groups 0 to 6 in order. Many types here have no row in
// FillSignatures.
void TFileSignatures::FillMasterFileTypes()
{
    // Group 0 has seventeen types. Only BZ, CAB, GZ, RAR and ZIP among them have signature rows.
    AddFileType(MasterFileTypes, 0, QStringLiteral("7Z"), QStringLiteral("Compressed File (*.7z)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("ARJ"), QStringLiteral("Compressed Archive (*.arj)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("BKF"), QStringLiteral("Microsoft Windows Backup Archive (*.bkf)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("BZ"), QStringLiteral("Bzip UNIX Compressed File (*.bz)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("BZ2"), QStringLiteral("Bzip UNIX Compressed File (*.bz2)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("CAB"), QStringLiteral("Microsoft Cabinet File (*.cab)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("GZ"), QStringLiteral("Gzip Compressed Archive (*.gz)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("GZIP"), QStringLiteral("Gzip Compressed Archive (*.gzip)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("JAR"), QStringLiteral("Java Archive (*.jar)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("LHA"), QStringLiteral("Compressed Archive File (*.lha)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("LZH"), QStringLiteral("Compressed Archive File (*.lzh)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("RAR"), QStringLiteral("WinRAR Compressed Archive (*.rar)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("TAR"), QStringLiteral("Tape Archive File (*.tar)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("TBZ"), QStringLiteral("BZIP2 Compressed TAR (*.tbz)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("TGZ"), QStringLiteral("UNIX Tar File Gzipped (*.tgz)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("Z"), QStringLiteral("UNIX Compressed Archive File (*.z)"));
    AddFileType(MasterFileTypes, 0, QStringLiteral("ZIP"), QStringLiteral("Compressed Archive File (*.zip)"));
    // Group 1 has fourteen types. MID, MIDI, MP3, WAV and WMA have signature rows.
    AddFileType(MasterFileTypes, 1, QStringLiteral("AIF"), QStringLiteral("Audio Interchange File (*.aif)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("AIFC"), QStringLiteral("Audio Interchange File (*.aifc)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("AIFF"), QStringLiteral("Audio Interchange File (*.aiff)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("ASX"), QStringLiteral("Advanced Stream Redirector File (*.asx)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("AU"), QStringLiteral("AU Audio File (*.au)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("M3U"), QStringLiteral("MP3 Playlist File (*.m3u)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("M4A"), QStringLiteral("MPEG-4 Audio Layer (*.m4a)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("MID"), QStringLiteral("MIDI-sequention sound (*.mid)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("MIDI"), QStringLiteral("MIDI-sequention sound (*.midi)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("MP1"), QStringLiteral("MPEG Audio Stream, Layer 1 (*.mp1)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("MP2"), QStringLiteral("MPEG Audio Stream, Layer 2 (*.mp2)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("MP3"), QStringLiteral("MPEG Audio Stream, Layer 3 (*.mp3)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("WAV"), QStringLiteral("Waveform Audio (*.wav)"));
    AddFileType(MasterFileTypes, 1, QStringLiteral("WMA"), QStringLiteral("Windows Media Audio File (*.wma)"));
    // Group 2. DB, MDB and MNY have signature rows; MDF has none.
    AddFileType(MasterFileTypes, 2, QStringLiteral("DB"), QStringLiteral("Thumbnail Database (*.db)"));
    AddFileType(MasterFileTypes, 2, QStringLiteral("MDB"), QStringLiteral("Microsoft Database (*.mdb)"));
    AddFileType(MasterFileTypes, 2, QStringLiteral("MDF"), QStringLiteral("Master Database File (*.mdf)"));
    AddFileType(MasterFileTypes, 2, QStringLiteral("MNY"), QStringLiteral("Microsoft Money Data File (*.mny)"));
    // Group 3 holds the OLE2 and zip-based document types whose rows share begin patterns above.
    // It also holds CHM, HLP and WRI, which have rows of their own, and types such as TXT and XML
    // that have none.
    AddFileType(MasterFileTypes, 3, QStringLiteral("3DS"), QStringLiteral("3D Studio Max Scene (*.3ds)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("AI"), QStringLiteral("Adobe Illustrator (*.ai)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("CDR"), QStringLiteral("Corel Draw Graphic (*.cdr)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("CHM"), QStringLiteral("Compiled Help File (*.chm)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("CSS"), QStringLiteral("Cascading Style Sheet Document (*.css)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("CSV"), QStringLiteral("Microsoft Excel Comma-Separated Variables File (*.csv)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("DOC"), QStringLiteral("Microsoft Word 97-2003 Document (*.doc)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("DOCX"), QStringLiteral("Microsoft Word Document (*.docx)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("DWG"), QStringLiteral("AutoCAD Drawing (*.dwg)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("HLP"), QStringLiteral("Help File (*.hlp)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("HTM"), QStringLiteral("Hypertext Markup Language (*.htm)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("HTML"), QStringLiteral("Hypertext Markup Language (*.html)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("MPP"), QStringLiteral("Microsoft Project File (*.mpp)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("ODP"), QStringLiteral("OpenDocument Presentation (*.odp)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("ODS"), QStringLiteral("OpenDocument Spreadsheet Document (*.ods)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("ODT"), QStringLiteral("OpenDocument Text Document (*.odt)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("PDF"), QStringLiteral("Adobe Portable Document Format (*.pdf)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("P65"), QStringLiteral("Adobe PageMaker 6.5 Document (*.p65)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("PMD"), QStringLiteral("Adobe PageMaker Document (*.pmd)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("PPT"), QStringLiteral("Microsoft PowerPoint 97-2003 Presentation (*.ppt)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("PPTX"), QStringLiteral("Microsoft PowerPoint Presentation (*.pptx)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("PUB"), QStringLiteral("Microsoft Publisher Document (*.pub)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("QXD"), QStringLiteral("QuarkXpress Document (*.qxd)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("RTF"), QStringLiteral("Rich Text Format File (*.rtf)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("TXT"), QStringLiteral("Text File (*.txt)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("VDX"), QStringLiteral("Microsoft Vector Graphic File (*.vdx)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("VSD"), QStringLiteral("Microsoft Visio Drawing (*.vsd)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("WPD"), QStringLiteral("WordPerfect Document (*.wpd)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("WRI"), QStringLiteral("Windows Write Document (*.wri)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("XLS"), QStringLiteral("Microsoft Excel 97-2003 Worksheet (*.xls)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("XLSX"), QStringLiteral("Microsoft Excel Worksheet (*.xlsx)"));
    AddFileType(MasterFileTypes, 3, QStringLiteral("XML"), QStringLiteral("Extensible Markup Language File (*.xml)"));
    // Group 4. JFI, JFIF, JPE, JPEG and JPG each get an entry here; the deep catalogue folds them
    // into one.
    AddFileType(MasterFileTypes, 4, QStringLiteral("032"), QStringLiteral("Apple II RAW Image File (*.032)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("2BP"), QStringLiteral("Pocket PC Bitmap (*.2bp)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("ANI"), QStringLiteral("Animation File (*.ani)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("BAY"), QStringLiteral("Kodak/Roper Bayer Picture Sequence (*.bay)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("BMP"), QStringLiteral("Windows OS/2 Bitmap Graphics (*.bmp)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("BW"), QStringLiteral("Raw Black and White Bitmap (*.bw)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CEL"), QStringLiteral("Autodesk Graphic (*.cel)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CR2"), QStringLiteral("Canon Raw Image Format (*.cr2)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CRW"), QStringLiteral("Canon Raw Image Format (*.crw)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CS1"), QStringLiteral("1-Shot RAW Image (*.cs1)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CUR"), QStringLiteral("Cursor File (*.cur)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("CUT"), QStringLiteral("Cue Points and Marker Information (*.cut)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("DCR"), QStringLiteral("Kodak Raw Image File (*.dcr)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("DIB"), QStringLiteral("Device-Independent Bitmap Graphic (*.dib)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("DNG"), QStringLiteral("Adobe Digital Negative Format (*.dng)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("EMF"), QStringLiteral("Enhanced Windows Metafile Format (*.emf)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("FAX"), QStringLiteral("Fax Image File (*.fax)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("GIF"), QStringLiteral("Graphic Interchange Format (*.gif)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("ICB"), QStringLiteral("Targa Bitmap (*.icb)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("ICL"), QStringLiteral("Icon Library File (*.icl)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("ICO"), QStringLiteral("Windows Icon (*.ico)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JFI"), QStringLiteral("JIFF Image (*.jfi)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JFIF"), QStringLiteral("JIFF Image (*.jfif)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JIF"), QStringLiteral("JIFF Image (*.jif)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JP2"), QStringLiteral("JPEG-2000 JP2 File (*.jp2)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JPC"), QStringLiteral("Japan Picture Format (*.jpc)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JPE"), QStringLiteral("JPEG Image (*.jpe)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JPEG"), QStringLiteral("JPEG Image (*.jpeg)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("JPG"), QStringLiteral("JPEG Image (*.jpg)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("NEF"), QStringLiteral("Nikon Raw Image File (*.nef)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("MRW"), QStringLiteral("Minolta Raw Image File (*.mrw)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("ORF"), QStringLiteral("Olympus Raw Image File (*.orf)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PAL"), QStringLiteral("Compressed File (*.pal)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PBM"), QStringLiteral("Portable Bitmap Graphic (*.pbm)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PCD"), QStringLiteral("Kodak Photo-CD Image (*.pcd)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PCX"), QStringLiteral("Bitmap Graphic File (*.pcx)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PDD"), QStringLiteral("Adobe PhotoDeluxe Image (*.pdd)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PEF"), QStringLiteral("Pentax RAW Bitmap Graphic (*.pef)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PGM"), QStringLiteral("Portable Graymap Graphic (*.pgm)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PIC"), QStringLiteral("IBM Picture Bitmap (*.pic)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PICT"), QStringLiteral("Macintosh PICT Drawing (*.pict)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PIX"), QStringLiteral("PIX Bitmap (*.pix)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PNG"), QStringLiteral("Portable Network Graphic (*.png)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PPM"), QStringLiteral("Portable Pixelmap Graphic (*.ppm)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PSD"), QStringLiteral("Adobe Photoshop Document (*.psd)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("PSP"), QStringLiteral("Corel Paint Shop Image (*.psp)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RAF"), QStringLiteral("Fuji CCD-RAW Graphic File (*.raf)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RAW"), QStringLiteral("RAW Image File (*.raw)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RGB"), QStringLiteral("RGB Bitmap (*.rgb)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RGBA"), QStringLiteral("Silicon Graphics RGB (*.rgba)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RLA"), QStringLiteral("Advanced Visualizer File (*.rla)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("RLE"), QStringLiteral("Run Length Encoded Bitmap (*.rle)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("SGI"), QStringLiteral("IRIS Graphic File (*.sgi)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("TGA"), QStringLiteral("Truevision Targa Graphic (*.tga)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("TIF"), QStringLiteral("Tagged Image Format File (*.tif)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("TIFF"), QStringLiteral("Tagged Image Format File (*.tiff)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("VST"), QStringLiteral("Targa Bitmap (*.vst)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("X3F"), QStringLiteral("Sigma RAW Picture File (*.x3f)"));
    AddFileType(MasterFileTypes, 4, QStringLiteral("WMF"), QStringLiteral("Windows Metafile (*.wmf)"));
    // Group 5 gives MPEG and MPG separate entries, as the signature rows do.
    AddFileType(MasterFileTypes, 5, QStringLiteral("3G2"), QStringLiteral("Multimedia Video File (*.3g2)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("3GP"), QStringLiteral("Multimedia Video File (*.3gp)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("3GP2"), QStringLiteral("Multimedia Video File (*.3gp2)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("3GPP"), QStringLiteral("Multimedia Video File (*.3gpp)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("ASF"), QStringLiteral("Advanced Streaming Format (*.asf)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("AVI"), QStringLiteral("Audio Video Interleave File (*.avi)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("DIVX"), QStringLiteral("DIVX Movie File (*.divx)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("FLV"), QStringLiteral("Flash Video File (*.flv)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("HDMOV"), QStringLiteral("HD Movie File (*.hdmov)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("M2TS"), QStringLiteral("MPEG-2 Transport Stream File (*.m2ts)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MKV"), QStringLiteral("Matroska Video Stream (*.mkv)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MOV"), QStringLiteral("QuickTime Movie (*.mov)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MP4"), QStringLiteral("MPEG-4 Video File (*.mp4)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MPE"), QStringLiteral("MPEG Movie Clip (*.mpe)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MPEG"), QStringLiteral("MPEG 1 System Stream (*.mpeg)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("MPG"), QStringLiteral("MPEG 1 System Stream (*.mpg)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("OGM"), QStringLiteral("Compressed Video File (*.ogm)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("OGV"), QStringLiteral("Ogg Video Profile (*.ogv)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("QT"), QStringLiteral("QuickTime File (*.qt)"));
    AddFileType(MasterFileTypes, 5, QStringLiteral("WMV"), QStringLiteral("Windows Media Video File (*.wmv)"));
    // Group 6 has eight entries. Of these, only DRV and MSI have signature rows.
    AddFileType(MasterFileTypes, 6, QStringLiteral("DRV"), QStringLiteral("Device Driver (*.drv)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("EML"), QStringLiteral("Microsoft Outlook Express Electronic Mail (*.eml)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("INI"), QStringLiteral("Configuration File (*.ini)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("ISO"), QStringLiteral("ISO-9660 CD Disc Image (*.iso)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("MSI"), QStringLiteral("Windows Installer File (*.msi)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("PFM"), QStringLiteral("Printer Font Metrics (*.pfm)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("RC"), QStringLiteral("Resource File (*.rc)"));
    AddFileType(MasterFileTypes, 6, QStringLiteral("TTF"), QStringLiteral("TrueType Font (*.ttf)"));
}

// Six groups, ids 5 to 10, the first six of the master list. FillDeepFileTypes uses group numbers
// 0 to 5 only.
void TFileSignatures::FillDeepFileTypeGroups()
{
    // Language ids of the group captions in the section "MasterFileTypes".
    AddFileTypeGroup(DeepFileTypeGroups, 5);
    AddFileTypeGroup(DeepFileTypeGroups, 6);
    AddFileTypeGroup(DeepFileTypeGroups, 7);
    AddFileTypeGroup(DeepFileTypeGroups, 8);
    AddFileTypeGroup(DeepFileTypeGroups, 9);
    AddFileTypeGroup(DeepFileTypeGroups, 10);
}

// Forty-one types, each of which has a signature row above. MID, JPG and MPG each stand for
// several extensions, which their captions list.
void TFileSignatures::FillDeepFileTypes()
{
    AddFileType(DeepFileTypes, 0, QStringLiteral("BZ"), QStringLiteral("Bzip UNIX Compressed File (*.bz)"));
    AddFileType(DeepFileTypes, 0, QStringLiteral("CAB"), QStringLiteral("Microsoft Cabinet File (*.cab)"));
    AddFileType(DeepFileTypes, 0, QStringLiteral("GZ"), QStringLiteral("Gzip Compressed Archive (*.gz)"));
    AddFileType(DeepFileTypes, 0, QStringLiteral("RAR"), QStringLiteral("WinRAR Compressed Archive (*.rar)"));
    AddFileType(DeepFileTypes, 0, QStringLiteral("ZIP"), QStringLiteral("Compressed Archive File (*.zip)"));
    // One entry covers mid and midi, which share one signature pattern. Only mid is named in the
    // deep-search list.
    AddFileType(DeepFileTypes, 1, QStringLiteral("MID"), QStringLiteral("MIDI-sequention sound (*.mid, *.midi)"));
    AddFileType(DeepFileTypes, 1, QStringLiteral("MP3"), QStringLiteral("MPEG Audio Stream, Layer 3 (*.mp3)"));
    AddFileType(DeepFileTypes, 1, QStringLiteral("WAV"), QStringLiteral("Waveform Audio (*.wav)"));
    AddFileType(DeepFileTypes, 1, QStringLiteral("WMA"), QStringLiteral("Windows Media Audio File (*.wma)"));
    // Group 2 of this catalogue drops DB, which the master list holds, and keeps MDB and MNY.
    AddFileType(DeepFileTypes, 2, QStringLiteral("MDB"), QStringLiteral("Microsoft Database (*.mdb)"));
    AddFileType(DeepFileTypes, 2, QStringLiteral("MNY"), QStringLiteral("Microsoft Money Data File (*.mny)"));
    // Group 3 lists XLS, XLSX, PPT and PPTX, which are absent from the deep-search list. There,
    // doc and docx stand first for the rows that share their begin patterns.
    AddFileType(DeepFileTypes, 3, QStringLiteral("CHM"), QStringLiteral("Compiled Help File (*.chm)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("DOC"), QStringLiteral("Microsoft Word 97-2003 Document (*.doc)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("DOCX"), QStringLiteral("Microsoft Word Document (*.docx)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("HLP"), QStringLiteral("Help File (*.hlp)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("ODP"), QStringLiteral("OpenDocument Presentation (*.odp)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("ODS"), QStringLiteral("OpenDocument Spreadsheet Document (*.ods)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("ODT"), QStringLiteral("OpenDocument Text Document (*.odt)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("PDF"), QStringLiteral("Adobe Portable Document Format (*.pdf)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("PPT"), QStringLiteral("Microsoft PowerPoint 97-2003 Presentation (*.ppt)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("PPTX"), QStringLiteral("Microsoft PowerPoint Presentation (*.pptx)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("RTF"), QStringLiteral("Rich Text Format File (*.rtf)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("WRI"), QStringLiteral("Windows Write Document (*.wri)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("XLS"), QStringLiteral("Microsoft Excel 97-2003 Worksheet (*.xls)"));
    AddFileType(DeepFileTypes, 3, QStringLiteral("XLSX"), QStringLiteral("Microsoft Excel Worksheet (*.xlsx)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("ANI"), QStringLiteral("Animation File (*.ani)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("BMP"), QStringLiteral("Windows OS/2 Bitmap Graphics (*.bmp)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("CRW"), QStringLiteral("Canon Raw Image Format (*.crw)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("CUR"), QStringLiteral("Cursor File (*.cur)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("GIF"), QStringLiteral("Graphic Interchange Format (*.gif)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("ICO"), QStringLiteral("Windows Icon (*.ico)"));
    // Its caption also lists *.jif, which has a master entry but no signature row.
    AddFileType(DeepFileTypes, 4, QStringLiteral("JPG"), QStringLiteral("JPEG Image (*.jpe, *.jpeg, *.jpg, *.jfi, *.jfif, *.jif)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("PNG"), QStringLiteral("Portable Network Graphic (*.png)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("PSD"), QStringLiteral("Adobe Photoshop Document (*.psd)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("TIF"), QStringLiteral("Tagged Image Format File (*.tif)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("TIFF"), QStringLiteral("Tagged Image Format File (*.tiff)"));
    AddFileType(DeepFileTypes, 4, QStringLiteral("WMF"), QStringLiteral("Windows Metafile (*.wmf)"));
    AddFileType(DeepFileTypes, 5, QStringLiteral("ASF"), QStringLiteral("Advanced Streaming Format (*.asf)"));
    AddFileType(DeepFileTypes, 5, QStringLiteral("AVI"), QStringLiteral("Audio Video Interleave File (*.avi)"));
    AddFileType(DeepFileTypes, 5, QStringLiteral("MOV"), QStringLiteral("QuickTime Movie (*.mov)"));
    // One entry covers mpg and mpeg, the pair that shares the MPEG pattern above.
    AddFileType(DeepFileTypes, 5, QStringLiteral("MPG"), QStringLiteral("MPEG 1 System Stream (*.mpg, *.mpeg)"));
}
