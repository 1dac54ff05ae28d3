#pragma once
// Bytes already in memory (a preload) as a found-file source, for handing them on to the
// decoding helper.
#include "preview/source/FoundFileSource.h"

#include <QByteArray>

#include <cstring>

namespace plendor {

class ByteArraySource final : public FoundFileSource {
public:
    explicit ByteArraySource(QByteArray bytes) : FoundFileSource(bytes.size()), m_bytes(std::move(bytes)) {}

protected:
    SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m_bytes.constData() + offset, length);
        return {length, 0};
    }

private:
    const QByteArray m_bytes;
};

}  // namespace plendor
