#pragma once
// The preview's kinds of content, chosen by a found file's extension, and how many bytes of
// each kind may be preloaded. One table serves previews, thumbnails and details.
#include <QString>
#include <QtGlobal>

// The extension tables, in the order they are tried.
enum class TPreviewTable {
    None,
    Image,
    RAW,
    Audio,
    Video,
    Document,
    Spreadsheet,
    PDF,
    Html,
    Archive,
    Executable,
    Mail,
    Contact,
    Text,
};

// The key of a file name: its extension (after the last dot that follows the last path
// separator), lower-cased, without the dot; empty for a name without one.
QString PreviewKey(const QString &FileName);

// The first table that holds the key; None when no table does.
TPreviewTable PreviewTableOfKey(const QString &Key);

// How many bytes of a file with this key may be preloaded; 0 means no limit.
qint64 GetMaxPreviewSize(const QString &Key);

// Audio and video keys the player opens: their tables without "mid" and "ofr", which no
// decoder here reads (their icon shows).
bool IsPlayableMediaKey(const QString &Key);
