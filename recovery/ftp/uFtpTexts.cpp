/*
 * Gives the FTP pages their texts by index, taking the language entry when it is not empty and the
 * built-in English list otherwise. FtpFill replaces "%s"/"%d" placeholders in order. FtpErrorLine
 * joins a fixed sentence with a reason text, recasing and punctuating the reason, and adds the
 * plain-FTP hint when encryption was refused.
 */
#include "recovery/ftp/uFtpTexts.h"

#include "core/uLanguage.h"

namespace {
// Fallback texts in index order; FtpClientText reads them only for indexes 0 to 67.
const char *const kEnglish[68] = {
    "FTP client", "Choose the destination folder on the server.", "Refresh", "Save", "New folder", "Delete",
    "Rename", "Name", "Size", "Date", "All files", "Destination folder:", "Choose the destination folder.",
    "Connecting to %s...", "Connected.", "The connection failed.", "Stopped by the user.", "Logging in...",
    "Changing the folder...", "The folder cannot be opened.", "Done.", "Going up...", "The parent folder cannot be opened.",
    "Creating folder %s...", "Folder created.", "The folder cannot be created.", "Renaming file %s...",
    "Renaming folder %s...", "File renamed.", "Folder renamed.", "The file cannot be renamed.",
    "The folder cannot be renamed.", "Delete the file \"%s\"?", "Deleting file %s...", "File deleted.",
    "The file cannot be deleted.", "Delete the selected items?", "The items cannot be deleted.",
    "Delete the folder \"%s\" and everything in it?", "Deleting folder %s...", "Folder deleted.",
    "The folder cannot be deleted.", "New folder", "Folder name:", "Downloading %s...", "Choose the folder to save to",
    "The existing file is replaced.", "Saved under another name.", "Skipped: the name exists.",
    "Skipped: the name exists on the server.", "Download finished.", "The file cannot be downloaded.", "Uploading %s...",
    "Uploaded.", "The upload failed.", "All files were uploaded.", "The upload did not complete.", "Disconnecting...",
    "Disconnected.", "The folder %s cannot be opened.",
    "Choose \"Plain FTP\" on the connection page to connect without encryption.", "Plain FTP, without encryption",
    "%s files were not uploaded: their data is known to be wrong.",
    "%s file was not uploaded: its data is known to be wrong.",
    "The file of that name is written over, if one stood there.",
    "Skipped: a file of that name may stand on the server.", "%s of %s files were uploaded; %s was skipped.",
    "%s of %s files were uploaded; %s were skipped."};
}  // namespace

QString FtpFill(const QString &Text, const QStringList &Args)
{
    QString out;
    qsizetype k = 0;
    // Each "%s" or "%d" takes the next argument. Once the arguments run out, the remaining
    // placeholders stay as they are ("%s of %s" with one argument "3" gives "3 of %s"). Inserted
    // arguments are not scanned again, so a "%s" inside one is kept.
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('%') && i + 1 < Text.size()
            && (Text[i + 1] == QLatin1Char('s') || Text[i + 1] == QLatin1Char('d')) && k < Args.size()) {
            out += Args[k++];
            ++i;
        } else {
            out += Text[i];
        }
    }
    return out;
}

QString FtpClientText(int Index, const QStringList &Args)
{
    QString t = MasterFTPClient[Index];
    // The English text is used only when the language entry is empty and Index lies in 0 to 67.
    if (t.isEmpty() && Index >= 0 && Index < 68)
        t = QString::fromUtf8(kEnglish[Index]);
    return FtpFill(t, Args);
}

QString FtpPlainWarning()
{
    return QStringLiteral("Plain FTP: the password and the files travel unencrypted and the server is not checked.");
}

QString FtpPlainChoice()
{
    return FtpClientText(61);
}

QString FtpErrorLine(const QString &Text, const TFtpResult &Result)
{
    QString reason = Result.Message.trimmed();
    if (!reason.isEmpty()) {
        // A reason that starts with a remote path or name ("photos/a.jpg: ...") keeps its case.
        const QString first = reason.section(QLatin1Char(' '), 0, 0);
        if (!first.contains(QLatin1Char('/')) && !first.contains(QLatin1Char(':')) && !first.contains(QLatin1Char('.')))
            reason[0] = reason[0].toUpper();
        // A reason ending in the server's reply in brackets ends with its full stop inside them.
        QString end = reason;
        // Closing brackets are set aside only for the test. For "refused (server: 550 No access.)"
        // the inner text already ends with ".", so nothing is added; otherwise a full stop goes
        // after the bracket.
        while (end.endsWith(QLatin1Char(')')))
            end.chop(1);
        if (!end.endsWith(QLatin1Char('.')) && !end.endsWith(QLatin1Char('?')) && !end.endsWith(QLatin1Char('!')))
            reason += QLatin1Char('.');
    }
    QString line = reason.isEmpty() ? Text : Text + QLatin1Char(' ') + reason;
    // Only the NoTls status adds text 60 after the reason.
    if (Result.Status == TFtpStatus::NoTls)
        line += QLatin1Char(' ') + FtpClientText(60);
    return line;
}
