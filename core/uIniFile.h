#pragma once
// A Windows-style INI file held in memory: "[Section]" headers and "key=value" lines, sections and
// keys matched without regard to letter case, the first occurrence winning. Values lose the blanks
// around them and one pair of enclosing double or single quotes, as the Windows profile functions
// do. Lines that are neither (comments, blank lines) are kept as they are, so a file read and
// written back keeps what it held beyond the keys that were changed.
//
// Used for the settings file and the language files. No encoding is applied here: values are the
// bytes of the file; callers decode them (both kinds of file are UTF-8).
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class TIniFile {
public:
    // Files larger than this are refused rather than read into memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    TIniFile() = default;

    // Parses text (a leading UTF-8 byte-order mark is skipped; CR LF and LF line ends).
    static TIniFile FromBytes(const QByteArray &text);

    enum class TLoadResult { Loaded, Missing, Failed };
    // Reads and parses a file. Missing when it does not exist; Failed when it exists but cannot be
    // read or is too large (error gets the reason).
    static TLoadResult Load(const QString &fileName, TIniFile &out, QString *error = nullptr);

    bool HasSection(const QByteArray &section) const;
    // The value of a key, or nothing when the section or the key is missing.
    std::optional<QByteArray> Value(const QByteArray &section, const QByteArray &key) const;

    // Sets a key, adding it at the end of its section (and the section at the end of the file)
    // when missing. Line breaks in the value cannot be stored and become blanks; a value that
    // would lose blanks or quotes on reading is written inside a pair of double quotes.
    void SetValue(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    // Removes every line of the key in the section.
    void RemoveKey(const QByteArray &section, const QByteArray &key);

    QByteArray ToBytes() const;

    // Writes the file through a temporary file in the same folder that then replaces it, so a
    // failure leaves the old file whole. The file is readable and writable by its owner only.
    bool SaveAtomically(const QString &fileName, QString *error = nullptr) const;

private:
    struct TLine {
        QByteArray Raw;    // the line as it stands in the file
        QByteArray Key;    // empty for a line that is not "key=value"
        QByteArray Value;  // the value as read
    };
    struct TSection {
        QByteArray Name;          // empty for the lines before the first header
        QByteArray Header;        // the header line as it stands
        std::vector<TLine> Lines;
    };

    const TSection *FindSection(const QByteArray &name) const;
    TSection *FindSection(const QByteArray &name);

    std::vector<TSection> FSections;
};
