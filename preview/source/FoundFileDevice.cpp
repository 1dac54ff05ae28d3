/*
 * Adapts a found-file source to QIODevice. open admits only read modes and forces Unbuffered.
 * readData reads the source at pos() and turns a failed read into -1 with the error text, and
 * writeData always fails.
 */
#include "preview/source/FoundFileDevice.h"

#include <cstring>

namespace plendor {

FoundFileDevice::FoundFileDevice(std::shared_ptr<FoundFileSource> source, QObject *parent)
    : QIODevice(parent), m_source(std::move(source))
{
}

bool FoundFileDevice::open(OpenMode mode)
{
    if ((mode & (WriteOnly | Append | Truncate)) || !(mode & ReadOnly) || !m_source)
        return false;
    return QIODevice::open(mode | Unbuffered);
}

qint64 FoundFileDevice::size() const
{
    return m_source ? m_source->Size() : 0;
}

qint64 FoundFileDevice::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    if (maxSize <= 0 || at < 0)
        return 0;
    const SourceRead r = m_source->Read(static_cast<std::uint64_t>(at), data, static_cast<std::size_t>(maxSize));
    if (!r.ok()) {
        m_lastError = r.Error;
        // strerror turns the source's error number into the message that decoders see through
        // errorString().
        setErrorString(QString::fromLocal8Bit(std::strerror(r.Error)));
        return -1;
    }
    return static_cast<qint64>(r.Bytes);
}

qint64 FoundFileDevice::writeData(const char *, qint64)
{
    return -1;
}

}  // namespace plendor
