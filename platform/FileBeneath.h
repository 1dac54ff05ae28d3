#pragma once
// Writing one file below a folder the user chose, without ever following a symbolic link
// below that folder. Recovered files get names that come from a damaged or hostile disk and
// land in a folder that may already hold files and links: every folder on the way is opened
// (or made) one name at a time with O_NOFOLLOW, relative to the folder before it, and the
// data goes to a new file without a name in the last folder (O_TMPFILE), which is linked
// under its final name only when it is complete. Where the target's file system cannot make
// such files (FAT, NTFS through FUSE, network shares), the file gets a fresh temporary name
// instead and is renamed to its final name at the end. A link met on the way or at the final
// name makes the write fail and is left as it is; neither linkat nor rename follows a link at
// the new name, so nothing outside the folder is ever written.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace plendor {

// The longest file this process may write (its RLIMIT_FSIZE, as prlimit --fsize sets it); the
// largest Int64 when there is no limit. A write past it fails with EFBIG (SetUpProcessSignals).
std::int64_t LargestFileOfProcess();

// A run that writes many files: while a batch is open on a thread, the commits made on that
// thread leave flushing to the batch, which flushes each file system written to once, at its
// end (syncfs). A run reports success only after Flush succeeded; a file's data then reached
// the disk as surely as with a flush per file, at a small part of the cost (a flush per file
// costs a disk round trip per file). A power cut before Flush can leave complete names whose
// data did not reach the disk, in a run that never said it had finished.
//
// The batch also keeps the folders its files were written to open (the last kKeptFolders of
// them), so the files of one folder open it once per run, not once each. The batches of all
// threads together keep no more than KeptFolderBudget(), a part of the process's open-file
// limit, and a file that meets that limit anyway (EMFILE) closes the folders its batch keeps
// and is tried again. A folder kept open is the one that was opened, whatever is renamed or
// linked in its place later: a file is named in it only while its path below the chosen
// folder still leads to it (TFileBeneath::Commit). Files created while a batch is open end
// before it does.
// What a folder is: its device and its number there.
struct TFolderIdentity {
    dev_t Dev = 0;
    ino_t Ino = 0;
};

class TSyncBatch {
public:
    TSyncBatch();
    TSyncBatch(const TSyncBatch &) = delete;
    TSyncBatch &operator=(const TSyncBatch &) = delete;
    ~TSyncBatch();  // flushes what Flush has not

    // Flushes every file system written to since the last Flush. False with Problem when the
    // system reports that data written since then could not be stored.
    bool Flush(QString &Problem);

    // The batch open on the calling thread; null when none.
    static TSyncBatch *Current();

    static constexpr std::size_t kKeptFolders = 64;
    // The folders the batches of all threads may keep open together: a quarter of the
    // process's open-file limit (RLIMIT_NOFILE) as it is now, so that the files being written,
    // the disks being read and the program's own descriptors keep the rest.
    static std::size_t KeptFolderBudget();

private:
    friend class TFileBeneath;
    void Note(int Folder);
    struct TKeptFolder {
        QString Key;  // the chosen folder, a zero, the folders below it
        int Fd = -1;
        int Users = 0;    // files being written there: never closed meanwhile
        bool Named = false;  // its file system refused a file without a name: not asked again
        // Its file system reports nothing at close (ext4, XFS, tmpfs: their data errors come at
        // the flush): a file's identity need not be taken for a close that fails.
        bool QuietClose = false;
        // No longer found: closed when its last file is done with it (ForgetFolders).
        bool Gone = false;
        // What each folder below the chosen one down to this one was when it was opened.
        std::vector<TFolderIdentity> Chain;
    };
    // The kept folder of Key, moved to the front; null when it is not kept.
    TKeptFolder *Find(QStringView Key);
    // Takes Fd over as the folder of Key (noted for the flush) and returns it.
    TKeptFolder *Keep(const QString &Key, int Fd);
    void Release(int Fd);
    void CloseFolders();
    // Closes the kept folders no file is being written in (the open-file limit was met).
    void CloseIdleFolders();
    // Forgets every kept folder: one of them is no longer where its path leads, and those
    // opened through it may not be either. Folders in use are closed when their files are done.
    void ForgetFolders();
    void Drop(std::list<TKeptFolder>::iterator It);

    std::map<dev_t, int> m_fileSystems;  // one open folder per file system
    std::list<TKeptFolder> m_folders;    // the folder used last first
    TSyncBatch *m_outer = nullptr;
};

class TFileBeneath {
public:
    TFileBeneath() = default;
    TFileBeneath(const TFileBeneath &) = delete;
    TFileBeneath &operator=(const TFileBeneath &) = delete;
    ~TFileBeneath();  // an uncommitted temporary file is removed

    // Opens Folder (made when missing; links in its own path are the user's choice and
    // followed), then the folders of Relative below it one by one, making those missing, and
    // creates the temporary file in the last one. Relative is '/'-separated; "." and "..",
    // and names holding a zero, are refused. False with Problem saying what stood in the way.
    // In a batch, folders the batch keeps open are not opened again.
    bool Create(const QString &Folder, const QString &Relative, QString &Problem);
    // Opens or makes the folders of Relative below Folder the same way, and no file: a folder
    // that is restored though it holds no file. False with Problem saying what stood in the way.
    bool MakeFolders(const QString &Folder, const QString &Relative, QString &Problem);

    // The new file, open for writing.
    int Handle() const { return m_fd; }

    // Whether the target's file system keeps unwritten ranges of a file as holes. FAT keeps
    // none, whatever its driver answers (IsFatFileSystem); elsewhere it is tried on the
    // temporary file while it is still empty. A file system that does not let a file's
    // length be set (fusefat: EPERM) keeps none either: its holes are written as zeros,
    // which any file system takes.
    bool HoldsHoles();
    // Bytes this user may still write on the target's file system; -1 when unknown (FreeRoom).
    std::int64_t FreeBytes() const;
    // Sets the new file's length (a file that ends in a hole); false with errno when the file
    // system refuses it.
    bool SetLength(std::int64_t Length);

    // Flushes the new file to the disk (outside a batch), gives it the final name and closes
    // it. With Replace a regular file of that name is replaced (never a link or a folder);
    // without it a name that exists by then is left alone and the commit fails with EEXIST.
    // On failure the new file is removed and Error() tells why.
    bool Commit(QString &Problem, bool Replace = true);
    // errno of the last failure of Create or Commit; 0 when none.
    int Error() const { return m_error; }
    // Removes the new file.
    void Discard();

    // Whether the file being written has no name yet (O_TMPFILE) rather than a temporary one.
    bool Unnamed() const { return m_fd >= 0 && m_temp.empty(); }

    // What a target's file system may lack; each lack has its road to the final name.
    struct TLacks {
        bool Unnamed = false;          // files without a name (FAT, NTFS through FUSE, shares)
        bool RenameNoReplace = false;  // a rename that never replaces (shares, FUSE)
        bool HardLinks = false;        // hard links (FAT, some shares)
        bool Holes = false;            // ranges never written kept as holes (FAT)
        bool Length = false;           // a file's length set (fusefat: EPERM)
    };
    // Makes every later file act as if its file system lacked what Lacks says, so that the
    // roads of such file systems are taken on any file system (tests of those roads).
    static void ActAsIfLacking(TLacks Lacks);

    // The names of a path below the chosen folder, in the path they were split from.
    using TNames = std::vector<QStringView>;

private:
    void CloseFolder();
    bool OpenFolders(const QString &Folder, const TNames &Parts, QString &Problem);
    // OpenFolders, tried again once after the batch closed the folders it keeps when the
    // process met its open-file limit.
    bool OpenFoldersWithin(const QString &Folder, const TNames &Parts, QString &Problem);
    // Whether the folder the file is in is still the one its path below the chosen folder
    // leads to, with no link on the way. Where it is not (moved away, a link put in its
    // place), the path is opened again below the chosen folder and the file moves there;
    // false with Problem when that cannot be done.
    bool StayBelow(QString &Problem);
    bool CreateUnnamed();
    bool CreateNamed();
    bool CommitUnnamed(QString &Problem, bool Replace);
    bool CommitNamed(QString &Problem, bool Replace);
    int RenameNoReplace() const;
    // A fresh temporary name in m_folder; O_EXCL fails on anything already there.
    int OpenTemporary(std::string &Name) const;
    QString NameProblem(int Error, bool Replace) const;

    int m_folder = -1;
    TSyncBatch *m_batch = nullptr;  // lends m_folder when set
    TSyncBatch::TKeptFolder *m_kept = nullptr;  // m_folder's entry in m_batch
    int m_fd = -1;
    std::string m_temp;  // empty while m_fd has no name
    std::string m_name;
    QString m_shown;  // the path below Folder, for messages
    QString m_root;       // the chosen folder
    QString m_relative;   // the folders of the file's path below it, '/'-separated
    std::vector<TFolderIdentity> m_chain;  // what each of those folders was when it was opened
    int m_error = 0;
};

}  // namespace plendor
