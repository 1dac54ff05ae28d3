/*
 * Decodes the attribute headers of one MFT record and hands them out one at a time. The walker
 * starts at the first attribute offset and stops at the end type. Each header goes through
 * ParseAttribute, which proves that the name, the resident value or the run list lie inside the
 * attribute, and the attribute inside the record. Only after that do the accessors slice the
 * record by those offsets. CompressionOf judges separately whether a compressed attribute's unit
 * and cluster size allow it to be read.
 */
#include "engine/ntfs/e_NtfsAttribute.h"

namespace ntfs {

QString TAttribute::Name(Bytes record) const
{
    if (NameLength == 0)
        return {};
    QString s;
    s.reserve(NameLength);
    for (int i = 0; i < NameLength; ++i)
        s.append(QChar(Le16(record, Offset + NameOffset + 2 * i)));
    return s;
}

Bytes TAttribute::Value(Bytes record) const
{
    if (NonResident)
        return {};
    return record.subspan(std::size_t(Offset + ValueOffset), ValueLength);
}

Bytes TAttribute::RunList(Bytes record) const
{
    if (!NonResident)
        return {};
    // ParseAttribute has checked that RunListOffset <= Length, so this length is never negative.
    return record.subspan(std::size_t(Offset + RunListOffset), Length - RunListOffset);
}

bool ParseAttribute(Bytes record, Int64 offset, TAttribute &a)
{
    const Int64 size = Int64(record.size());
    // Headers start on 8-byte boundaries, and 16 bytes hold the fields common to both kinds that
    // are read before the resident/non-resident split.
    if (offset % 8 != 0 || !Fits(size, offset, 16))
        return false;
    a = TAttribute{};
    a.Offset = offset;
    a.Type = Le32(record, offset);
    a.Length = Le32(record, offset + 4);
    a.NonResident = record[offset + 8] != 0;
    a.NameLength = record[offset + 9];
    a.NameOffset = Le16(record, offset + 10);
    a.Flags = Le16(record, offset + 12);
    const Int64 headerSize = a.NonResident ? 64 : 24;
    // The resident header is 24 bytes and the non-resident one 64. Requiring Length of at least
    // that, inside the record, also places every field read below within the record.
    if (a.Length < headerSize || a.Length % 8 != 0 || !Fits(size, offset, a.Length))
        return false;
    // The name is checked against the attribute's own length, not the record's, so it cannot run
    // into the next attribute.
    if (a.NameLength > 0 && !Fits(a.Length, a.NameOffset, Int64(a.NameLength) * 2))
        return false;
    if (!a.NonResident) {
        a.ValueLength = Le32(record, offset + 16);
        a.ValueOffset = Le16(record, offset + 20);
        return Fits(a.Length, a.ValueOffset, a.ValueLength);
    }
    a.FirstVCN = Le64(record, offset + 16);
    a.LastVCN = Le64(record, offset + 24);
    a.RunListOffset = Le16(record, offset + 32);
    a.CompressionUnit = Le16(record, offset + 34);
    a.AllocatedSize = Le64(record, offset + 40);
    a.RealSize = Le64(record, offset + 48);
    a.InitializedSize = Le64(record, offset + 56);
    // Negative sizes and VCNs come only from damage; an extent may be empty (last = first - 1).
    // A bad compression unit spoils only the stream's data (CompressionOf), not the header.
    if (a.FirstVCN < 0 || a.LastVCN < a.FirstVCN - 1 || a.AllocatedSize < 0 || a.RealSize < 0 ||
        a.InitializedSize < 0)
        return false;
    // The run list may not start inside the 64-byte non-resident header.
    return a.RunListOffset >= 64 && a.RunListOffset <= a.Length;
}

TCompression CompressionOf(const TAttribute &a, Int64 clusterBytes, int &unitClusters)
{
    unitClusters = 0;
    if (!a.NonResident || !(a.Flags & afCompressed))
        return TCompression::None;
    if (a.CompressionUnit != kCompressionUnitExponent)
        return TCompression::BadUnit;
    const int clusters = 1 << kCompressionUnitExponent;
    // With 16 clusters per unit, 65536 / 16 = 4096: clusters of 4 KiB pass and 8 KiB ones give
    // ClustersTooLarge.
    if (clusterBytes <= 0 || clusterBytes > kMaxCompressionUnitBytes / clusters)
        return TCompression::ClustersTooLarge;
    unitClusters = clusters;
    return TCompression::Units;
}

TAttributeWalker::TAttributeWalker(Bytes record, Int64 firstAttribute) : m_record(record), m_offset(firstAttribute) {}

bool TAttributeWalker::Next(TAttribute &out)
{
    // 257 bounds the walk whatever the lengths say; a record of 64 KiB holds fewer headers.
    if (m_done || m_count >= 257)
        return false;
    // A record too short to hold another type field ends the walk cleanly rather than as damage.
    if (!Fits(Int64(m_record.size()), m_offset, 4) || Le32(m_record, m_offset) == atEnd) {
        m_done = true;
        return false;
    }
    if (!ParseAttribute(m_record, m_offset, out)) {
        m_done = true;
        m_damaged = true;
        return false;
    }
    ++m_count;
    // Length is at least 24 and a multiple of 8, so each step moves forward and keeps the offset
    // aligned.
    m_offset += out.Length;
    return true;
}

}  // namespace ntfs
