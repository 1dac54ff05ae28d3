#pragma once
// The machine listing of a remote folder (MLSD, RFC 3659): one entry per line,
// "fact=value;fact=value; name". The name is everything after the first blank, taken as
// UTF-8. Entries the server names "." or "..", or with names holding "/" or control
// characters, are dropped (they cannot be one entry of this folder, nor take a name this
// program sends); a symbolic link is kept as a link and never counts as a folder, so no walk
// follows it. The type fact is not one a server must give: an entry without it, and a line
// that is no entry at all, are counted, and a listing with either is not whole (something
// stands in the folder that it does not say).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

enum class TFtpEntryKind { File, Folder, Link, Other };

struct TFtpEntry {
    TFtpEntryKind Kind = TFtpEntryKind::File;
    QString FileName;
    qint64 Size = 0;      // -1 when the server gives none
    QDateTime ModifiedDate;  // UTC; invalid when the server gives none
    QByteArray Unique;    // the server's identity of the object (MLSD "unique"), empty when none
    bool IsDirectory() const { return Kind == TFtpEntryKind::Folder; }
};

struct TFtpListing {
    std::vector<TFtpEntry> Entries;
    int Dropped = 0;     // entries with names no entry of the folder can have
    int Untyped = 0;     // entries without a type fact, left out: what they are is not known
    int Unreadable = 0;  // lines that are no entry (no blank before a name, a fact without "=")
    bool Whole() const { return Untyped == 0 && Unreadable == 0; }
    // What a listing that is not whole leaves out, for a line: "does not say what 2 of its
    // entries are and holds 1 line that cannot be read".
    QString Gaps() const;
};

TFtpListing ParseMlsd(const QByteArray &Data);
