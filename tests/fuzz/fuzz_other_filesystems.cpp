// links: plendor_engine
// Arbitrary bytes as the head of a volume: the superblock recognition reads only inside its
// input (a short head names nothing it would need more bytes for) and names a known system.
#include "engine/e_uOtherFileSystems.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = OtherFileSystemName(std::span<const Byte>(data, size));
    static const QStringList known = {QStringLiteral("exFAT"), QStringLiteral("XFS"), QStringLiteral("LUKS (encrypted)"),
                                      QStringLiteral("BitLocker (encrypted)"), QStringLiteral("APFS"), QStringLiteral("ext4"),
                                      QStringLiteral("ext3"), QStringLiteral("ext2"), QStringLiteral("F2FS"),
                                      QStringLiteral("HFS+"), QStringLiteral("btrfs"), QStringLiteral("Linux swap")};
    if (!name.isEmpty() && !known.contains(name))
        std::abort();
    return 0;
}
