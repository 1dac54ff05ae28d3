// The audio and video files of preview-media.img opened the way the helper opens them: the
// volume analysed, each found file read through the engine's found-file reader into FFmpeg.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/decode/media/MediaDecoder.h"
#include "preview/uFoundFileReaderSource.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"
#include "tests/preview/PreviewFixture.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plendor::test;
using plendor::media::MediaFile;

namespace {

// The fixture image every test here reads from; SetUp skips each test when it cannot be mounted.
const QString kImage = QStringLiteral("preview-media.img");

class MediaFixtureTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        if (!MountFixture(kImage))
            GTEST_SKIP() << "preview-media.img fixture not built";
    }

    // Looks the file up by name, builds a MediaFile over the engine's found-file source and opens
    // it. EXPECT rather than ASSERT records a failure but still returns the file, so callers must
    // check Error() themselves.
    static std::unique_ptr<MediaFile> Opened(const QString &name)
    {
        const int n = Find(name);
        EXPECT_GE(n, 0) << name.toStdString();
        auto file = std::make_unique<MediaFile>(OpenFoundFileSource(n));
        EXPECT_TRUE(file->Open()) << name.toStdString() << ": " << file->Error();
        return file;
    }
};

TEST_F(MediaFixtureTest, EveryAudioAndVideoKeyOpensWithItsDurationWithin50ms)
{
    int checked = 0;
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("preview-media"))) {
        if (e.deleted || !e.note.startsWith(QStringLiteral("duration_ms=")))
            continue;
        // The last path segment is the name Find takes, e.g. "Audio/sine.mp3" gives "sine.mp3".
        const QString name = e.path.section(u'/', -1);
        // Every entry outside "Audio/" is expected to carry pictures as well as sound.
        const bool video = !e.path.startsWith(QStringLiteral("Audio/"));
        // mid(12) skips the twelve characters of "duration_ms=", so "duration_ms=3003" gives 3003
        // ms, or 3,003,000 us, the unit of Info().Duration; the 50,000 tolerance below is
        // therefore 50 ms.
        const qint64 expected = e.note.mid(12).toLongLong() * 1000;
        const auto file = Opened(name);
        // A failed open is already reported by Opened. Skipping it leaves it out of `checked`, so
        // the final count catches it too.
        if (!file || !file->Error().empty())
            continue;
        ++checked;
        EXPECT_NEAR(double(file->Info().Duration), double(expected), 50'000.0) << name.toStdString();
        // Video entries are expected to have sound as well, not just audio entries.
        EXPECT_TRUE(file->Info().HasAudio) << name.toStdString();
        EXPECT_EQ(file->Info().HasVideo, video) << name.toStdString();
        if (video) {
            const plendor::media::MediaFrame f = file->FrameAt(0, QSize(160, 160));
            EXPECT_FALSE(f.Image.isNull()) << name.toStdString() << ": " << f.Error;
        }
    }
    // Every record entry with a duration note must have opened; a skipped or failed one lowers the
    // count.
    EXPECT_EQ(checked, 33);
}

// The expected sizes come from fitting the picture into the box, e.g. a 320x240 picture in the 114
// box scales by 114/320 to 114x85.5, kept as 85. The times are a tenth of each file's length.
TEST_F(MediaFixtureTest, ThumbnailIsTheFrameATenthInFittedToTheBox)
{
    struct TCase {
        const char *Name;
        QSize Box;
        QSize Size;
        qint64 Time;  // the first frame at or after this (us)
    } cases[] = {
        {"test.mp4", {114, 114}, {114, 85}, 300'000},
        {"test.mkv", {114, 114}, {114, 85}, 300'000},
        {"test.avi", {114, 114}, {114, 85}, 300'000},
        {"hd1080.mp4", {114, 114}, {114, 64}, 600'000},
        {"test.mpg", {400, 400}, {320, 240}, 300'000},  // never enlarged
    };
    for (const TCase &c : cases) {
        const auto file = Opened(QString::fromLatin1(c.Name));
        const plendor::media::MediaFrame f = file->ThumbnailFrame(c.Box);
        ASSERT_FALSE(f.Image.isNull()) << c.Name << ": " << f.Error;
        EXPECT_EQ(f.Image.size(), c.Size) << c.Name;
        EXPECT_GE(f.Time, c.Time) << c.Name;
        // 80,000 us is two frames of 40 ms each.
        EXPECT_LT(f.Time, c.Time + 80'000) << c.Name;  // within two frames of 25 per second
    }
}

TEST_F(MediaFixtureTest, MatroskaSeeksWhenItsDemuxerCan)
{
    const auto file = Opened(QStringLiteral("test.mkv"));
    EXPECT_TRUE(file->Info().CanSeek);
    // A jump forward to 2 s, then a jump back to 0.4 s. The later frame must come from before the
    // one just decoded, so the decoder has to seek back rather than read on.
    const plendor::media::MediaFrame late = file->FrameAt(2'000'000, QSize(64, 64));
    ASSERT_FALSE(late.Image.isNull()) << late.Error;
    EXPECT_GE(late.Time, 2'000'000);
    // And back again.
    const plendor::media::MediaFrame early = file->FrameAt(400'000, QSize(64, 64));
    ASSERT_FALSE(early.Image.isNull()) << early.Error;
    EXPECT_GE(early.Time, 400'000);
    // The earlier frame must land within 100 ms after the asked time.
    EXPECT_LT(early.Time, 500'000);
}

TEST_F(MediaFixtureTest, DamagedAndEmptyFilesFailWithAReason)
{
    struct TCase {
        const char *Name;
        bool Opens;
    } cases[] = {
        {"empty.mp4", false},  // no bytes
        {"cut.mp4", false},    // its index was in the half that is gone
        {"script.avs", false}, // a script is no media file
        {"cut.mkv", true},     // half a Matroska file still plays its first half
    };
    for (const TCase &c : cases) {
        const int n = Find(QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0) << c.Name;
        // Built directly rather than through Opened, because a failed open is expected here and
        // must not be recorded as a test failure.
        MediaFile file(OpenFoundFileSource(n));
        const bool opened = file.Open();
        EXPECT_EQ(opened, c.Opens) << c.Name << ": " << file.Error();
        // Whatever the reason for failing, Open must leave a non-empty message.
        if (!opened)
            EXPECT_FALSE(file.Error().empty()) << c.Name;
        else {
            // Its index is gone with its second half: the thumbnail is still a frame.
            EXPECT_FALSE(file.ThumbnailFrame(QSize(64, 64)).Image.isNull()) << c.Name;
            EXPECT_FALSE(file.FrameAt(0, QSize(64, 64)).Image.isNull()) << c.Name;
        }
    }
}

// A listener where the playlist's first entry points; nothing may connect to it.
class Listener {
public:
    Listener()
    {
        // The socket is non-blocking, so accept in Connected returns at once instead of waiting
        // for a client.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(47123);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // When bind or listen fails, m_ok stays false and the test that uses this listener skips.
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 4) == 0;
    }
    ~Listener() { ::close(m_fd); }
    bool Ok() const { return m_ok; }
    bool Connected() const
    {
        // With nothing pending, accept returns -1 at once; a connection that did arrive is closed
        // and reported.
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

TEST_F(MediaFixtureTest, APlaylistNamedMp4OpensNothing)
{
    Listener listener;
    if (!listener.Ok())
        GTEST_SKIP() << "port 47123 is taken";
    const int before = MediaFile::IoOpenAttempts();
    const int n = Find(QStringLiteral("playlist.mp4"));
    ASSERT_GE(n, 0);
    MediaFile file(OpenFoundFileSource(n));
    EXPECT_FALSE(file.Open());
    EXPECT_FALSE(file.FrameAt(0, QSize(64, 64)).Error.empty());
    // An unchanged count shows that no nested input was opened for the playlist's entries.
    EXPECT_EQ(MediaFile::IoOpenAttempts(), before);
    EXPECT_FALSE(listener.Connected());
}

// The bytes of a found file served one small read at a time; the source cancels itself
// while its Nth read is under way, as a newer selection does from the user-interface thread.
class CancellingSource final : public plendor::FoundFileSource {
public:
    // The base class is given the whole size, while ReadAt serves from this in-memory copy.
    CancellingSource(QByteArray bytes, int cancelAt)
        : FoundFileSource(bytes.size()), m_bytes(std::move(bytes)), m_cancelAt(cancelAt)
    {
    }
    int Reads = 0;

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        // The cancel comes before the bytes are served, so the Nth read still returns data; a
        // cancelAt of -1 is never reached because Reads counts up from 1.
        if (++Reads == m_cancelAt)
            Cancel();
        // Capping each read at 4096 bytes makes an open take many reads, giving the cancel a read
        // in the middle of the open to land on.
        length = std::min<std::size_t>(length, 4096);
        std::memcpy(buffer, m_bytes.constData() + offset, length);
        return {length, 0};
    }

private:
    QByteArray m_bytes;
    int m_cancelAt;
};

TEST_F(MediaFixtureTest, CancelEndsASlowOpenWithinOneRead)
{
    const int n = Find(QStringLiteral("test.avi"));
    ASSERT_GE(n, 0);
    // The whole file is first read through the real source, so each CancellingSource serves the
    // same bytes from memory.
    const auto whole = OpenFoundFileSource(n);
    QByteArray bytes(int(whole->Size()), '\0');
    ASSERT_EQ(whole->Read(0, bytes.data(), size_t(bytes.size())).Bytes, size_t(bytes.size()));

    // Uncancelled, the open takes many small reads.
    auto plain = std::make_shared<CancellingSource>(bytes, -1);
    MediaFile full(plain);
    ASSERT_TRUE(full.Open()) << full.Error();
    // More than five reads are needed uncancelled, so cancels at reads 1, 3 and 5 all fall inside
    // the open.
    ASSERT_GT(plain->Reads, 5);

    for (int at : {1, 3, 5}) {
        auto source = std::make_shared<CancellingSource>(bytes, at);
        MediaFile file(source);
        EXPECT_FALSE(file.Open()) << at;
        // Reads equal to `at` shows that no read was issued after the one that cancelled.
        EXPECT_EQ(source->Reads, at);
        EXPECT_EQ(file.Error(), "cancelled");
    }
}

}  // namespace
