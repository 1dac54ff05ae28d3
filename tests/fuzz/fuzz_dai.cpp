// links: plendor_engine
// Reads arbitrary bytes as an analysis file, with and without the thumbnails demand; whatever
// reads must write out again and read back with the same numbers of drives and files.
#include "engine/e_uAnalysisFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TAnalysisFileContents contents;
    const TAnalysisReadResult res = ReadAnalysisFile(data, size, size % 2 == 1, contents);
    if (!res.ok())
        return 0;

    QByteArray out;
    WriteAnalysisHeader(out, contents.HasThumbnails);
    WriteAnalysisBlockStart(out, Cardinal(contents.Drives.size()));
    for (const TSavedDrive &d : contents.Drives)
        if (!WriteDriveRecord(out, d.SavedNumber, d.Info))
            std::abort();
    WriteAnalysisBlockStart(out, Cardinal(contents.Files.size()));
    for (const TSavedFile &f : contents.Files)
        if (!WriteFileRecord(out, f.SavedNumber, f.File, contents.HasThumbnails))
            std::abort();
    TAnalysisFileContents again;
    if (!ReadAnalysisFile(reinterpret_cast<const Byte *>(out.constData()), std::size_t(out.size()), false, again).ok())
        std::abort();
    if (again.Drives.size() != contents.Drives.size() || again.Files.size() != contents.Files.size())
        std::abort();
    return 0;
}
