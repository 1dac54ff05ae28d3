#pragma once
// Attribute headers of an MFT record. Attributes follow one another from the record's first
// attribute offset, each giving its own length, until the type 0xFFFFFFFF. The walker checks
// every header against the record before handing it out, so users of TAttribute may read the
// name, the resident value and the run list inside the bounds given here without re-checking.
#include "engine/ntfs/e_NtfsBytes.h"

#include <QString>

namespace ntfs {

enum TAttributeType : Cardinal {
    atStandardInformation = 0x10,
    atAttributeList = 0x20,
    atFileName = 0x30,
    atObjectId = 0x40,
    atSecurityDescriptor = 0x50,
    atVolumeName = 0x60,
    atVolumeInformation = 0x70,
    atData = 0x80,
    atIndexRoot = 0x90,
    atIndexAllocation = 0xA0,
    atBitmap = 0xB0,
    atEnd = 0xFFFFFFFF,
};

enum TAttributeFlag : Word { afCompressed = 0x0001, afEncrypted = 0x4000, afSparse = 0x8000 };

struct TAttribute {
    Int64 Offset = 0;            // of the header in the record
    Cardinal Type = 0;           // 0
    Cardinal Length = 0;         // 4
    bool NonResident = false;    // 8
    Byte NameLength = 0;         // 9, UTF-16 units
    Word NameOffset = 0;         // 10
    Word Flags = 0;              // 12
    // Resident
    Cardinal ValueLength = 0;    // 16
    Word ValueOffset = 0;        // 20
    // Non-resident
    Int64 FirstVCN = 0;          // 16
    Int64 LastVCN = -1;          // 24
    Word RunListOffset = 0;      // 32
    Word CompressionUnit = 0;    // 34, exponent of clusters per unit
    Int64 AllocatedSize = 0;     // 40
    Int64 RealSize = 0;          // 48
    Int64 InitializedSize = 0;   // 56

    QString Name(Bytes record) const;
    // The resident value (empty for a non-resident attribute).
    Bytes Value(Bytes record) const;
    // The run list bytes, from the run-list offset to the attribute's end.
    Bytes RunList(Bytes record) const;
    // Bytes of the attribute's data: value length or real size.
    Int64 DataSize() const { return NonResident ? RealSize : Int64(ValueLength); }
};

// Walks the attributes of one record (fix-ups applied). Next returns false at the end
// marker, at the first header that does not fit the record (Damaged() then tells), or
// after 257 attributes.
class TAttributeWalker {
public:
    TAttributeWalker(Bytes record, Int64 firstAttribute);
    bool Next(TAttribute &out);
    bool Damaged() const { return m_damaged; }

private:
    Bytes m_record;
    Int64 m_offset;
    int m_count = 0;
    bool m_done = false;
    bool m_damaged = false;
};

// Decodes one attribute header at offset; false when it does not fit the record.
bool ParseAttribute(Bytes record, Int64 offset, TAttribute &out);

// NTFS compresses in units of 16 clusters (exponent 4) and only on clusters of at most
// 4 KiB, so a unit never holds more than 64 KiB, which is also what one unit of LZNT1 output
// can fill. Any other unit in a compressed attribute comes from damage: reading it would
// make a buffer of 2^exponent clusters for every piece read.
constexpr int kCompressionUnitExponent = 4;
constexpr Int64 kMaxCompressionUnitBytes = 64 * 1024;

enum class TCompression { None, Units, BadUnit, ClustersTooLarge };
// How a non-resident attribute's clusters are to be read on clusters of clusterBytes;
// clusters per unit in unitClusters when they are compressed units.
TCompression CompressionOf(const TAttribute &a, Int64 clusterBytes, int &unitClusters);

}  // namespace ntfs
