#pragma once
// Names and addresses on the FTP road: the server text of the options page parsed into host
// and port, the checks every remote name passes before it goes into a command, and the
// remote path helpers (paths are absolute, "/" separated, without a trailing "/").
#include <QString>

struct THostPort {
    bool Ok = false;
    QString Host;     // without brackets for an IPv6 address
    int Port = 0;
    QString Error;    // why the text was refused
};

// "host", "host:2121", "[::1]:21", "::1" (a bare IPv6 address takes DefaultPort). Blanks,
// a port that is not a number or lies outside 1-65535, and a host holding blanks or control
// characters are refused. DefaultPort 0 makes the port compulsory.
THostPort ParseHostPort(const QString &Text, int DefaultPort);

// Why Name cannot be sent to the server as one name, empty when it can: control characters
// (CR and LF would end the command early and start another), "/", "." and "..", an empty
// name, more than 255 bytes in UTF-8.
QString CheckRemoteName(const QString &Name);

// Parent and child of absolute remote paths; "/" is the root.
QString RemoteJoin(const QString &Folder, const QString &Name);
QString RemoteParent(const QString &Path);
QString RemoteLastSegment(const QString &Path);
// A folder the user typed, made absolute against Base (the folder the login ends in);
// "." and ".." segments resolved, never above "/".
QString RemoteResolve(const QString &Base, const QString &Typed);
