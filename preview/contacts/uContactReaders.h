#pragma once
// Readers of address-book files: Windows contact files (".contact", one contact as XML) and
// vCard files (".vcf", ".vcard"; versions 2.1, 3.0 and 4.0, one or more cards).
//
// The XML reader takes the elements by their local names and refuses any document with a
// DTD, so no entity is ever expanded or fetched. The vCard reader follows RFC 6350 and the
// 2.1 forms still found on disks: folded lines are unfolded (the line break and one blank
// go), values are unescaped (\n, \, \; \\), TYPE lists and bare 2.1 parameters name the
// kind of an address, quoted-printable applies only where a property declares it, a CHARSET
// parameter is honoured and UTF-8 is assumed otherwise. A picture is taken from its inline
// bytes (ENCODING=b or a data: URI); any other picture address is only shown, never opened.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

struct TContactInfo {
    QString sFormattedName;
    QString sNickName;
    QString sCompany;
    QString sJobTitle;
    QStringList sEmails;
    QStringList sPhones;
    QStringList sWorkAddress;
    QStringList sHomeAddress;
    QStringList sUrls;
    QString sNotes;
    QString sPictureUrl;      // an address only: never read
    QByteArray sPictureValue; // the picture's own bytes
};
using TContactInfos = QVector<TContactInfo>;

enum TFileType { ftContact, ftVCard };

// Bounds of hostile files.
constexpr int kMaxContacts = 100000;
constexpr int kMaxXmlDepth = 64;

bool IsVCardFile(const QString &FileName);
// True when at least one contact was read.
bool ReadContacts(QByteArrayView Bytes, TContactInfos &Infos, TFileType FileType);
bool ReadContactXml(QByteArrayView Bytes, TContactInfos &Infos);
bool ReadVCards(QByteArrayView Bytes, TContactInfos &Infos);

// Quoted-printable as RFC 2045 writes it: "=XX" bytes and "=" soft line breaks; a malformed
// escape stays as it is.
QByteArray DecodeQuotedPrintable(QByteArrayView Bytes);
