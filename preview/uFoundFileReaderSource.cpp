#include "preview/uFoundFileReaderSource.h"

#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"

namespace {

// The engine's found-file reader as a source: it copied what it reads from when it was made,
// so it reads on the decoding helper's thread while the user-interface thread goes on.
class TReaderSource final : public plendor::FoundFileSource {
public:
    explicit TReaderSource(std::unique_ptr<TFoundFileReader> Reader)
        : FoundFileSource(Reader->Size()), FReader(std::move(Reader))
    {
    }

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        Int64 got = 0;
        const TReadEnd end = FReader->ReadInto(Int64(offset), buffer, Int64(length), got);
        const std::size_t bytes = got > 0 ? std::size_t(got) : 0;
        // Bytes that do not decode read as zeros: the decoder is told the read failed, and the
        // pane says why.
        if (end.damaged())
            NoteDamage(end.Message.toStdString());
        if (end.failed())
            return {bytes, end.Error ? end.Error : EIO};
        return {bytes, 0};
    }

private:
    std::unique_ptr<TFoundFileReader> FReader;
};

}  // namespace

std::shared_ptr<plendor::FoundFileSource> OpenFoundFileSource(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber) || Files.List[size_t(FileNumber)].FileInfo.blnFolder)
        return nullptr;
    auto reader = std::make_unique<TFoundFileReader>(FileNumber);
    // What it would read is not the file: the pane says why instead.
    if (!reader->Damage().isEmpty())
        return nullptr;
    return std::make_shared<TReaderSource>(std::move(reader));
}
