#pragma once
// A found-file source as a read-only, random-access QIODevice, for decoders that take one
// (Qt's image reader and the libraries whose read and seek callbacks we fill from it).
//
// The device is opened unbuffered, so every read is one read of the source at the device's
// position and nothing is read ahead behind the decoder's back. A position outside the file
// reads as end of data; a failed read returns -1 with the source's error in errorString()
// and LastError(), never a short read that a decoder would take for the end of the file.
#include "preview/source/FoundFileSource.h"

#include <QIODevice>
#include <memory>

namespace plendor {

class FoundFileDevice final : public QIODevice {
public:
    explicit FoundFileDevice(std::shared_ptr<FoundFileSource> source, QObject *parent = nullptr);

    // Only read-only opens succeed.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    int LastError() const { return m_lastError; }
    FoundFileSource &Source() const { return *m_source; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    std::shared_ptr<FoundFileSource> m_source;
    int m_lastError = 0;
};

}  // namespace plendor
