// The contact readers: Windows contact files by element, vCards by RFC 6350 with the 2.1
// forms, and the bounds that hold for hostile files (entities, deep nesting).
#include "preview/contacts/uContactReaders.h"

#include <gtest/gtest.h>

namespace {

// Wraps a body in the contact root and its namespace, so each case below gives only the elements
// it tests.
QByteArray Contact(const QByteArray &inner)
{
    return "<?xml version=\"1.0\"?><c:contact xmlns:c=\"http://schemas.microsoft.com/Contact\">" + inner
        + "</c:contact>";
}

TEST(ContactXml, NamesAddressesAndPicture)
{
    // Each case gives the document and the formatted name it must read to; when the formatted name
    // element is empty, the given and family names are trimmed and joined, so " Ann " and "Lee"
    // read as "Ann Lee".
    struct Case {
        const char *name;
        QByteArray xml;
        QString formatted;
    } cases[] = {
        {"formatted name", Contact("<c:NameCollection><c:Name><c:FormattedName>Ann Lee</c:FormattedName>"
                                   "</c:Name></c:NameCollection>"),
         "Ann Lee"},
        {"given and family", Contact("<c:NameCollection><c:Name><c:FormattedName></c:FormattedName>"
                                     "<c:GivenName> Ann </c:GivenName><c:FamilyName>Lee</c:FamilyName>"
                                     "</c:Name></c:NameCollection>"),
         "Ann Lee"},
        {"no name at all", Contact(""), " "},
    };
    for (const Case &c : cases) {
        TContactInfos infos;
        ASSERT_TRUE(ReadContactXml(c.xml, infos)) << c.name;
        // A Windows contact file holds one contact, so a good read always gives exactly one entry.
        ASSERT_EQ(infos.size(), 1);
        EXPECT_EQ(infos[0].sFormattedName, c.formatted) << c.name;
    }

    // Three labelled addresses: "Home" fills the home list and "Business" the work list, each
    // street and locality as one item in document order, while "Other" is expected in neither
    // list.
    TContactInfos infos;
    ASSERT_TRUE(ReadContactXml(
        Contact("<c:PhysicalAddressCollection>"
                "<c:PhysicalAddress><c:LabelCollection><c:Label>Home</c:Label></c:LabelCollection>"
                "<c:Street>1 Home Rd</c:Street></c:PhysicalAddress>"
                "<c:PhysicalAddress><c:LabelCollection><c:Label>Other</c:Label></c:LabelCollection>"
                "<c:Street>9 Other Way</c:Street></c:PhysicalAddress>"
                "<c:PhysicalAddress><c:LabelCollection><c:Label>Business</c:Label></c:LabelCollection>"
                "<c:Street>5 Work St</c:Street><c:Locality>Worktown</c:Locality></c:PhysicalAddress>"
                "</c:PhysicalAddressCollection>"
                "<c:EmailAddressCollection><c:EmailAddress><c:Address>a@x</c:Address></c:EmailAddress>"
                "<c:EmailAddress><c:Address>b@x</c:Address></c:EmailAddress></c:EmailAddressCollection>"
                "<c:PhotoCollection><c:Photo><c:Url>/etc/hostname</c:Url><c:Value>aGVsbG8=</c:Value></c:Photo>"
                "</c:PhotoCollection>"),
        infos));
    const TContactInfo &c = infos[0];
    EXPECT_EQ(c.sHomeAddress, QStringList{"1 Home Rd"});
    EXPECT_EQ(c.sWorkAddress, (QStringList{"5 Work St", "Worktown"}));
    EXPECT_EQ(c.sEmails, (QStringList{"a@x", "b@x"}));
    // The photo's address is kept as text only, and its value comes back base64-decoded,
    // "aGVsbG8=" giving "hello".
    EXPECT_EQ(c.sPictureUrl, "/etc/hostname");
    EXPECT_EQ(c.sPictureValue, "hello");
}

TEST(ContactXml, RefusesWhatItCannotTrust)
{
    // One external entity that names a local file and two internal entities, b expanding to eight
    // copies of a; the reader must refuse the document rather than resolve or expand any of them.
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY x SYSTEM \"file:///etc/hostname\">"
                                "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                "<c:contact xmlns:c=\"u\"><c:Notes>&x;&b;</c:Notes></c:contact>";
    // A thousand nested elements under one root, none of them closed.
    QByteArray deep = "<a>";
    for (int i = 0; i < 1000; ++i)
        deep += "<b>";
    struct Case {
        const char *name;
        QByteArray xml;
    } cases[] = {
        {"entities", entities}, {"nesting", deep}, {"not XML", "BEGIN:VCARD"}, {"empty", ""}, {"two roots", "<a/><b/>"},
    };
    for (const Case &c : cases) {
        TContactInfos infos;
        // A refusal returns false and adds no partial contact to the list.
        EXPECT_FALSE(ReadContactXml(c.xml, infos)) << c.name;
        EXPECT_TRUE(infos.isEmpty()) << c.name;
    }
}

TEST(VCard, Properties)
{
    // Each vCard case carries its own check, run on the single card the text must read to.
    struct Case {
        const char *name;
        QByteArray card;
        std::function<void(const TContactInfo &)> check;
    } cases[] = {
        {"N without FN", "BEGIN:VCARD\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sFormattedName, "Lee Ann"); }},
        // Changed: TYPE=WORK names a business address as the bare 2.1 WORK does.
        {"ADR TYPE=WORK", "BEGIN:VCARD\r\nFN:A\r\nADR;TYPE=WORK:;;Main St 1;Town\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sWorkAddress, (QStringList{"Main St 1", "Town"})); }},
        {"ADR bare WORK", "BEGIN:VCARD\r\nFN:A\r\nADR;WORK:;;Main St 1;Town\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sWorkAddress, (QStringList{"Main St 1", "Town"})); }},
        {"ADR type list", "BEGIN:VCARD\r\nFN:A\r\nADR;TYPE=\"home,work\":;;Road 2;City\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) {
             // A quoted type list puts one address in both lists at once.
             EXPECT_EQ(c.sHomeAddress, (QStringList{"Road 2", "City"}));
             EXPECT_EQ(c.sWorkAddress, (QStringList{"Road 2", "City"}));
         }},
        {"NOTE escapes", "BEGIN:VCARD\r\nFN:A\r\nNOTE:one\\ntwo\\, three\\; four\\\\five\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sNotes, "one\ntwo, three; four\\five"); }},
        // Changed: an escaped ";" in a structured value stays within its component.
        {"escaped semicolon", "BEGIN:VCARD\r\nFN:A\r\nORG:Smith\\; Sons;Sales\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sCompany, "Smith; Sons Sales"); }},
        // Changed: quoted-printable only where declared.
        {"declared QP", "BEGIN:VCARD\r\nFN:A\r\nEMAIL;QUOTED-PRINTABLE:=41nn@x\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sEmails, QStringList{"Ann@x"}); }},
        {"undeclared QP", "BEGIN:VCARD\r\nFN:A\r\nEMAIL:=41nn@x\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sEmails, QStringList{"=41nn@x"}); }},
        {"QP soft break and charset",
         "BEGIN:VCARD\r\nFN:A\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1251:=CC=E8=\r\n=F0\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sNotes, QString::fromUtf8("Мир")); }},
        // Changed: a fold drops the line break and one blank, so words join as written.
        {"folded line with a colon", "BEGIN:VCARD\r\nFN:A\r\nNOTE:first part\r\n  and: second\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sNotes, "first part and: second"); }},
        {"UTF-8 by default", "BEGIN:VCARD\r\nFN:\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sFormattedName, QString::fromUtf8("Иван")); }},
        // Changed: the picture is told by its encoding, not by its length.
        {"PHOTO base64", "BEGIN:VCARD\r\nFN:A\r\nPHOTO;ENCODING=b;TYPE=PNG:aGVsbG8=\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) {
             // An encoded picture is held as its decoded bytes and leaves the address empty.
             EXPECT_EQ(c.sPictureValue, "hello");
             EXPECT_TRUE(c.sPictureUrl.isEmpty());
         }},
        {"PHOTO data URI", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nPHOTO:data:image/png;base64,aGVsbG8=\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sPictureValue, "hello"); }},
        {"PHOTO address", "BEGIN:VCARD\r\nFN:A\r\nPHOTO;VALUE=uri:file:///etc/hostname\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) {
             // A picture given as an address is held only as that text and is not read.
             EXPECT_EQ(c.sPictureUrl, "file:///etc/hostname");
             EXPECT_TRUE(c.sPictureValue.isEmpty());
         }},
        {"TEL numbers of 2.1 to 4.0",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nTEL;CELL:+1 555 0100\r\nTEL;TYPE=work:(555) 0101\r\n"
         "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0102\r\nTEL;VALUE=uri:TEL:+1-555-0103;ext=7\r\n"
         "TEL;VALUE=uri:tel:\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) {
             // Five lines give four numbers: the tel: scheme is dropped in either case, a
             // parameter after the number stays, and a bare "tel:" with nothing after it adds no
             // entry.
             EXPECT_EQ(c.sPhones, (QStringList{"+1 555 0100", "(555) 0101", "+1-555-0102", "+1-555-0103;ext=7"}));
         }},
        {"group prefix", "BEGIN:VCARD\r\nitem1.EMAIL;type=INTERNET:g@x\r\nFN:A\r\nEND:VCARD\r\n",
         [](const TContactInfo &c) { EXPECT_EQ(c.sEmails, QStringList{"g@x"}); }},
    };
    for (const Case &c : cases) {
        TContactInfos infos;
        ASSERT_TRUE(ReadVCards(c.card, infos)) << c.name;
        ASSERT_EQ(infos.size(), 1) << c.name;
        // The trace comes after the asserts, which name the case themselves, so that it labels the
        // failures inside the check.
        SCOPED_TRACE(c.name);
        c.check(infos[0]);
    }
}

TEST(VCard, Cards)
{
    // Each case lists the names of the cards the file must yield, in file order.
    struct Case {
        const char *name;
        QByteArray file;
        QStringList names;
    } cases[] = {
        {"two cards in file order", "BEGIN:VCARD\r\nFN:One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Two\r\nEND:VCARD\r\n",
         {"One", "Two"}},
        {"no BEGIN: one card", "FN:Lone\r\nEMAIL:l@x\r\n", {"Lone"}},
        {"a card without a name is dropped", "BEGIN:VCARD\r\nEMAIL:x@x\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Kept\r\nEND:VCARD\r\n",
         {"Kept"}},
        {"lower-case markers", "begin:vcard\nfn:Low\nend:vcard\n", {"Low"}},
        {"unterminated card", "BEGIN:VCARD\r\nFN:Open", {"Open"}},
        {"nothing", "", {}},
    };
    for (const Case &c : cases) {
        TContactInfos infos;
        // The reader returns true exactly when at least one named card is read: text with no BEGIN
        // counts as one card, and an unterminated card is still kept.
        EXPECT_EQ(ReadVCards(c.file, infos), !c.names.isEmpty()) << c.name;
        QStringList names;
        for (const TContactInfo &i : infos)
            names << i.sFormattedName;
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST(QuotedPrintable, Decoding)
{
    // Hex pairs decode in either case, "=e9" and "=E9" both giving byte 0xE9, and a soft break
    // before CRLF or bare LF is dropped; an incomplete or non-hex escape or a trailing "=" passes
    // through unchanged.
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"=41=42c", "ABc"}, {"a=\r\nb", "ab"}, {"a=\nb", "ab"}, {"=4", "=4"}, {"=ZZ", "=ZZ"}, {"=", "="}, {"", ""},
        {"=e9=E9", "\xe9\xe9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.in.constData();
}

}  // namespace
