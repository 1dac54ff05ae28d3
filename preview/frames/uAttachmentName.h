#pragma once
// The file name a save dialog proposes for an attachment named inside a found mail: the
// last component of whatever path the name holds, without the bidirectional controls that
// make "gpj.exe" look like "exe.jpg", made safe by the engine's SafeFileName.
#include <QString>

QString AttachmentFileName(const QString &Name);
