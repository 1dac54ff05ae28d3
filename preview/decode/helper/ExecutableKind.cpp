// Windows programs and libraries, read through READ: a thumbnail request gives the program's
// own icon (the one nearest 48 pixels), details its twelve version texts. Arg holds the bits
// ExecutableCard and ExecutableOnlyProgram.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/pe/PeResources.h"
#include "preview/decode/pe/VersionInfo.h"
#include "preview/decode/protocol/ThumbnailBox.h"

#include <QBuffer>
#include <QImageReader>

namespace plendor::decode {

namespace {

// 16 MiB (16 << 20 bytes), used as the section cap when a request carries ExecutableCard;
// otherwise PeLimits keeps its own default.
constexpr std::uint64_t kCardSectionLimit = 16u << 20;

class ExecutableSession final : public DecodeSession {
public:
    explicit ExecutableSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (op != DecodeOp::Thumbnail && op != DecodeOp::Details)
            return Failure("programs give their icon and details only");
        pe::PeLimits limits;
        if (request.Arg & ExecutableCard)
            limits.MaxSection = kCardSectionLimit;
        // The icon and the texts come from one reading of the resources.
        if (!m_read || m_readLimit != limits.MaxSection) {
            // The resources are read again whenever the section cap differs from the last read's,
            // so switching between card and plain requests rereads the file. A ReadFailed result
            // leaves m_read false, so the next request retries.
            m_resources = pe::ReadPeResources(*m_source, limits);
            m_read = m_resources.Status != pe::PeStatus::ReadFailed;
            m_readLimit = limits.MaxSection;
        }
        const pe::PeResources &r = m_resources;
        if (r.Status == pe::PeStatus::ReadFailed)
            return Failure(r.Message, EIO);
        // NotProgram fails only when ExecutableOnlyProgram is set; otherwise the request goes on
        // with whatever resources were found.
        if ((request.Arg & ExecutableOnlyProgram) && r.Status == pe::PeStatus::NotProgram)
            return Failure(r.Message.empty() ? "not a program" : r.Message);

        if (op == DecodeOp::Details) {
            // Every key is listed, empty where the program has no value for it.
            const pe::VersionValues v = pe::ReadVersionInfo(r.Version);
            std::vector<std::pair<std::string, std::string>> rows;
            // One row for each key, in VersionKeys order, with its value at the same index.
            for (std::size_t i = 0; i < pe::VersionKeys.size(); ++i)
                rows.emplace_back(pe::VersionKeys[i], v.Values[i].toStdString());
            return RowsOf(rows);
        }
        // The box is checked only for thumbnails, after Details has returned, so a details request
        // needs no size.
        if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
            return Failure("a thumbnail box out of bounds");
        if (r.Icon.empty())
            return Failure(r.Message.empty() ? "the program holds no icon" : r.Message);
        // The chosen entry and its image bytes are rebuilt into an icon file for Qt's image
        // reader. fromRawData does not copy, so file must outlive the buffer and reader, which it
        // does within this scope.
        std::vector<std::uint8_t> file = pe::MakeIconFile(r.IconEntry, r.Icon);
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), qsizetype(file.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The buffer has no file name, so the format is taken from the bytes.
        reader.setDecideFormatFromContent(true);
        QImage icon = reader.read();
        if (icon.isNull())
            return Failure("the program's icon cannot be decoded: " + reader.errorString().toStdString());
        std::uint32_t w = 0, h = 0;
        // The icon is rescaled only when the fitted size differs from its own, so an icon already
        // at that size is sent unchanged. IgnoreAspectRatio makes it take exactly the size
        // FitInBox gave.
        FitInBox(std::uint32_t(icon.width()), std::uint32_t(icon.height()), request.Width, request.Height, w, h);
        if (QSize(int(w), int(h)) != icon.size())
            icon = icon.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return PixelsOf(icon);
    }

private:
    std::shared_ptr<FoundFileSource> m_source;
    pe::PeResources m_resources;
    bool m_read = false;
    std::uint64_t m_readLimit = 0;
};

std::unique_ptr<DecodeSession> MakeExecutable(SessionContext &context)
{
    return std::make_unique<ExecutableSession>(context.Source);
}

}  // namespace

void RegisterExecutableKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Executable), &MakeExecutable);
}

}  // namespace plendor::decode
