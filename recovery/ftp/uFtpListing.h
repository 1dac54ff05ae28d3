#pragma once
// The machine listing of a remote folder (MLSD, RFC 3659): one entry per line,
// "fact=value;fact=value; name". The name is everything after the first blank, taken as
// UTF-8. Entries the server names "." or "..", or with names holding "/" or control
// characters, are dropped (they cannot be one entry of this folder); a symbolic link is kept
// as a link and never counts as a folder, so no walk follows it.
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
    int Dropped = 0;  // lines that could not be taken (malformed or refused names)
};

TFtpListing ParseMlsd(const QByteArray &Data);
