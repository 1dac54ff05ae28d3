#include "preview/uFoundFileReaderSource.h"

#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"

#include <cstring>

namespace {

class TEngineFileSource final : public plendor::FoundFileSource {
public:
    explicit TEngineFileSource(const TFile &aFile) : FoundFileSource(aFile.FileInfo.aSize), FFile(aFile) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        const QByteArray bytes = ReadFileData(FFile, -1, Int64(offset), Int64(length));
        const std::size_t n = std::min<std::size_t>(length, std::size_t(bytes.size()));
        std::memcpy(buffer, bytes.constData(), n);
        // Every range asked lies inside the file's size, so a short answer is a failure.
        return {n, n < length ? EIO : 0};
    }

private:
    TFile FFile;
};

}  // namespace

std::shared_ptr<plendor::FoundFileSource> OpenFoundFileSource(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber) || Files.List[size_t(FileNumber)].FileInfo.blnFolder)
        return nullptr;
    return std::make_shared<TEngineFileSource>(Files.List[size_t(FileNumber)]);
}
