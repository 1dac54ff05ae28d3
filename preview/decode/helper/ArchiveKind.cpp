// Archives browsed as folders, read through READ so that only what libarchive asks for is
// fetched from the disk. Details lists the entries (see ArchiveRows.h); the listing is read
// once per password and kept for the session's later requests. Installer databases (msi,
// msp) are compound files: their streams and storages are listed instead.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/decode/archive/EntryName.h"
#include "preview/decode/cfb/CompoundFile.h"
#include "preview/decode/cfb/MsiStreamName.h"
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/ArchiveRows.h"
#include "preview/decode/protocol/OfficeKeys.h"

namespace plendor::decode {

namespace {

// Holds one file's listing across requests: the first Details request builds it into m_items,
// m_status and m_error, and later requests send the stored result again until a password change
// clears m_listed.
class ArchiveSession final : public DecodeSession {
public:
    explicit ArchiveSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        if (static_cast<DecodeOp>(request.Op) != DecodeOp::Details)
            return Failure("archives give their listing only");
        // Compound files are recognised by their signature and listed before libarchive is tried;
        // their status is never Locked, so a password never makes them list again.
        if (!m_listed && IsCompound()) {
            ListCompound();
            m_listed = true;
        }
        if (!m_listed) {
            auto reader = ArchiveReader::FromSource(*m_source);
            // The listing is capped at MaxArchiveEntries entries and MaxArchiveNameBytes of names.
            m_status = reader->List(m_items, m_password, MaxArchiveEntries, MaxArchiveNameBytes);
            m_error = reader->Error();
            m_listed = true;
        }
        switch (m_status) {
        case ListStatus::Ok:
            break;
        case ListStatus::Locked:
            // No password yet asks the caller for one; a password that was given and still fails
            // is reported as wrong.
            if (m_password.empty())
                return Failure("the archive's listing is encrypted", PasswordProtectedCode);
            return Failure("the password does not open the archive's listing", WrongPasswordCode);
        case ListStatus::LockedForGood:
            return Failure("the archive's listing is encrypted in a way that cannot be opened", LockedForGoodCode);
        case ListStatus::Damaged:
            return Failure(m_error.empty() ? "the archive cannot be read" : m_error);
        }
        RowsMsg out;
        out.Rows.reserve(m_items.size());
        for (const ArchiveItem &item : m_items)
            out.Rows.push_back({item.IsFolder, item.Name, item.Size >= 0 ? std::to_string(item.Size) : std::string()});
        return out;
    }

    void SetPassword(const std::string &password) override
    {
        // Only a changed password reopens a listing, and only one that came back Locked;
        // LockedForGood and Damaged results stay as they are.
        if (password != m_password) {
            m_password = password;
            if (m_listed && m_status == ListStatus::Locked)
                m_listed = false;
        }
    }

private:
    // Compound files are read whole by libgsf; larger ones than this are not listed.
    static constexpr std::uint64_t kMaxCompoundBytes = 256u << 20;

    bool IsCompound()
    {
        std::uint8_t head[8] = {};
        const SourceRead r = m_source->Read(0, head, sizeof head);
        // A file shorter than 8 bytes is taken for no compound file.
        return r.Bytes == sizeof head && HasCompoundSignature(head);
    }

    void ListCompound()
    {
        m_items.clear();
        // Damaged is set first, so every early return below leaves a failure; only a full read and
        // parse reach Ok.
        m_status = ListStatus::Damaged;
        // The whole file is read into memory, so the 256 MiB cap bounds that buffer.
        if (std::uint64_t(m_source->Size()) > kMaxCompoundBytes) {
            m_error = "the installer database is too large to list";
            return;
        }
        std::vector<std::uint8_t> bytes(std::size_t(m_source->Size()));
        const SourceRead r = m_source->Read(0, bytes.data(), bytes.size());
        if (!r.ok() || r.Bytes != bytes.size()) {
            m_error = "reading the installer database failed";
            return;
        }
        auto file = CompoundFile::Open(bytes, &m_error);
        if (!file)
            return;
        for (const CompoundFile::Member &m : file->Members(MaxArchiveEntries)) {
            ArchiveItem item;
            // Stream paths go through UnpackMsiStreamName and then CleanEntryName before they
            // become row names.
            item.Name = CleanEntryName(UnpackMsiStreamName(m.Path));
            item.IsFolder = m.IsStorage;
            // Storages are folders and are given size 0.
            item.Size = m.IsStorage ? 0 : m.Size;
            m_items.push_back(std::move(item));
        }
        m_status = ListStatus::Ok;
    }

    std::shared_ptr<FoundFileSource> m_source;
    std::string m_password;
    std::vector<ArchiveItem> m_items;
    ListStatus m_status = ListStatus::Damaged;
    std::string m_error;
    bool m_listed = false;
};

std::unique_ptr<DecodeSession> MakeArchive(SessionContext &context)
{
    // Each session keeps a shared reference to the context's source.
    return std::make_unique<ArchiveSession>(context.Source);
}

}  // namespace

void RegisterArchiveKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Archive), &MakeArchive);
}

}  // namespace plendor::decode
