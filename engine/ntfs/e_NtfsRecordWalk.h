#pragma once
// The record walk every NTFS operation shares: a file's base record first, then the
// extension records its $ATTRIBUTE_LIST names, each once, with their attributes visited in
// record order. The pending list holds the record numbers still to read, the done list
// those already read.
#include "engine/e_uDriveInfo.h"
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsMftMap.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRunList.h"

#include <memory>
#include <type_traits>
#include <vector>

class TNTFS;

struct TNTFSWalk {
    enum class TVisit { Next, EndRecord, Stop };
    enum class TResult { Done, FirstUnreadable, LaterUnreadable, Stopped };
    // A borrowed reference to the caller's visitor: the walk runs once per MFT record, and
    // a std::function holding a lambda with many captures would allocate every time.
    class TVisitor {
    public:
        template <class F>
            requires(!std::is_same_v<std::remove_cvref_t<F>, TVisitor> &&
                     std::is_invocable_r_v<TVisit, F &, ntfs::Bytes, const ntfs::TAttribute &>)
        TVisitor(F &&f)  // NOLINT: converts from any visitor, as std::function does
            : m_object(const_cast<void *>(static_cast<const void *>(std::addressof(f)))),
              m_call([](void *o, ntfs::Bytes r, const ntfs::TAttribute &a) {
                  return TVisit((*static_cast<std::remove_reference_t<F> *>(o))(r, a));
              })
        {
        }
        TVisit operator()(ntfs::Bytes record, const ntfs::TAttribute &a) const { return m_call(m_object, record, a); }

    private:
        void *m_object;
        TVisit (*m_call)(void *, ntfs::Bytes, const ntfs::TAttribute &);
    };

    // Reads Count sectors at volume-relative Sector into buf (resized); bytes read.
    static Int64 ReadVolume(const TDriveInfo &d, int aDriveNumber, Int64 Sector, Int64 Count, std::vector<Byte> &buf);
    // The same into Out, which holds Count sectors; the bytes after those read are left as
    // they were. Returns the bytes read.
    static Int64 ReadVolumeInto(const TDriveInfo &d, int aDriveNumber, Int64 Sector, Int64 Count, Byte *Out);
    // Reads Count sectors of the MFT from volume-relative Sector into Out: along the MFT's runs
    // (Map) when one of them holds Sector, so that what crosses from one extent into the next
    // is read from both; else as they lie from Sector on. Returns the bytes read before the
    // first that could not be (the end of the runs counts as such); the bytes after them are
    // left as they were.
    // Wanted: the MFT's own sector the caller means (TMftMap::MftSector), -1 when not known.
    static Int64 ReadMFTInto(const TDriveInfo &d, int aDriveNumber, const ntfs::TMftMap &Map, Int64 Sector,
                             Int64 Count, Byte *Out, Int64 Wanted = -1);
    // The same from the MFT's own sector From (counted from its first byte) along Map.
    static Int64 ReadMFTData(const TDriveInfo &d, int aDriveNumber, const ntfs::TMftMap &Map, Int64 From,
                             Int64 Count, Byte *Out);
    // True when part of Count sectors of the MFT from volume-relative Sector (placed as
    // ReadMFTInto places them) lies past the end of a cut image.
    static bool MFTPastEnd(const TDriveInfo &d, const ntfs::TMftMap &Map, Int64 Sector, Int64 Count);
    // Reads the record that begins at its volume-relative sector (through Map, as ReadMFTInto)
    // and undoes its fix-ups; false when the record cannot be read or is not a record. A torn
    // record is read as it lies, every stride's end taken from the update-sequence array, and
    // so is one whose update-sequence header is impossible (see ApplyRecordFixups); Fixups
    // (when given) says what was found.
    // Whole (when given) says whether every byte of the record could be read, a record or not.
    // Position: the record's place in the MFT (TNTFS::RecordPosition), where it is known (-1:
    // not).
    static bool ReadRecord(const TDriveInfo &d, int aDriveNumber, const ntfs::TMftMap &Map, Int64 Sector,
                           std::vector<Byte> &record, ntfs::TFixupState *Fixups = nullptr, bool *Whole = nullptr,
                           Int64 Position = -1);
    // The same for a record already read (its bytes as they lie): false when it is not a record.
    static bool TakeRecord(std::vector<Byte> &record, ntfs::TFixupState *Fixups = nullptr);
    // The first `size` bytes of a non-resident attribute's data (sparse runs as zeros).
    static std::vector<Byte> ReadRuns(const TDriveInfo &d, int aDriveNumber, const std::vector<ntfs::TRun> &runs,
                                      Int64 size);
    // Decodes one attribute's runs, bounded by the volume.
    static std::vector<ntfs::TRun> DecodeRuns(const TDriveInfo &d, ntfs::Bytes record, const ntfs::TAttribute &a);
    // Cluster count of the volume (0 when unknown).
    static Int64 VolumeClusters(const TDriveInfo &d);

    // True when Count sectors at volume-relative Sector reach past the end of a cut image.
    static bool PastEnd(const TDriveInfo &d, Int64 Sector, Int64 Count);

    // A record of the walk that was written only in part, or whose update-sequence header is
    // impossible (see ApplyRecordFixups).
    struct TTorn {
        Int64 Record = -1;  // -1: every record read was whole
        ntfs::TFixupState Fixups;
        // The first record read at its own place whose number field alone is damaged
        // (TNTFS::NumberDamaged), and the number its header gives; -1: none.
        Int64 Misnumbered = -1;
        Int64 Said = -1;
    };

    // Walks record BaseNumber. FirstRecord, when not empty, is the base record already read
    // and fixed up; else it is read at BaseSector. PastEnd, when given, is set when part of
    // the file's attributes could not be visited because its attribute list or an extension
    // record lies past the end of a cut image. Torn, when given, names the first record read
    // here that was written only in part (its attributes are visited as they lie).
    // A record read here that is not the one asked for (TNTFS::PlaceOf: the MFT's runs put
    // another record, or none where its bitmap says there is one, at its number's place) is
    // never read as it: the walk ends, FirstUnreadable for the base record, LaterUnreadable
    // for an extension record, which Unplaced (when given) then names; so does an extension
    // record whose place the runs do not give at all.
    static TResult Walk(TNTFS &ntfs, const TDriveInfo &d, int aDriveNumber, Int64 BaseNumber, Int64 BaseSector,
                        ntfs::Bytes FirstRecord, const TVisitor &visit, bool *PastEnd = nullptr,
                        TTorn *Torn = nullptr, Int64 *Unplaced = nullptr);
};
