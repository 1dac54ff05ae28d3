#include "core/uLanguage.h"

#include "core/uCodePages.h"
#include "core/uIniFile.h"
#include "core/uSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

QString sCurrentLanguage;
bool blnRightToLeft = false;

namespace {

// Longest value read from a language file, in bytes; a longer one is cut there.
constexpr qsizetype kMaxValueBytes = 2047;

QString gFolderOverride;

struct THook {
    int Handle;
    int Order;
    std::function<void()> Call;
};
std::vector<THook> gHooks;
int gNextHook = 1;

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Value bytes to text: UTF-8 only; a value that is not valid UTF-8 (also one whose cut at the
// length limit split a character) gives nothing.
std::optional<QString> DecodeValue(QByteArray bytes)
{
    if (bytes.size() > kMaxValueBytes)
        bytes.truncate(kMaxValueBytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return s;
}

// Drops blanks and control characters at both ends.
QString TrimText(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

// "@Section[n]" -> the raw value of key n of that section of the same file (one level only).
// Text of any other form is returned unchanged.
QString ResolveReference(const TIniFile &file, const QString &text)
{
    if (text.size() < 5 || !text.startsWith(QLatin1Char('@')) || !text.endsWith(QLatin1Char(']')))
        return text;
    const qsizetype b = text.indexOf(QLatin1Char('['));
    if (b < 0 || b + 1 >= text.size() - 1)
        return text;
    bool ok = false;
    const int n = text.mid(b + 1, text.size() - 2 - b).toInt(&ok, 10);
    if (!ok)
        return text;
    const QString section = text.mid(1, b - 1);
    const std::optional<QByteArray> raw = file.Value(section.toUtf8(), QByteArray::number(n));
    if (!raw)
        return {};
    return DecodeValue(*raw).value_or(QString());
}

QString ReplaceLineBreaks(QString text)
{
    // Line feed then carriage return, the order the texts have always used.
    return text.replace(QLatin1String("<br>"), QStringLiteral("\n\r"), Qt::CaseInsensitive);
}

QString ReadEntry(const TIniFile &file, const QString &section, int index)
{
    const std::optional<QByteArray> raw = file.Value(section.toUtf8(), QByteArray::number(index));
    if (!raw)
        return {};
    const std::optional<QString> decoded = DecodeValue(*raw);
    if (!decoded)
        return {};
    return ReplaceLineBreaks(ResolveReference(file, TrimText(*decoded)));
}

enum class TLoadMode { Replace, Overlay };

// Reads the sections of one language file. Replace: every entry takes the file's text (empty
// where the file has none). Overlay: only the entries the file fills take its text, the others
// keep what they hold (the English texts).
bool LoadLanguageFile(const QString &fileName, const std::vector<TLanguageTexts *> &sections, TLoadMode mode)
{
    TIniFile file;
    if (TIniFile::Load(fileName, file) != TIniFile::TLoadResult::Loaded)
        return false;
    for (TLanguageTexts *texts : sections) {
        const QString section = texts->Section();
        for (int i = 0; i < texts->size(); ++i) {
            const QString entry = ReadEntry(file, section, i);
            if (mode == TLoadMode::Replace || !entry.isEmpty())
                texts->Set(i, entry);
        }
    }
    return true;
}

void ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace

bool IsRightToLeftLanguage(const QString &name)
{
    return name.compare(QStringLiteral("Arabic"), Qt::CaseInsensitive) == 0;
}

QString BaseLanguageName() { return QStringLiteral("English"); }

void SetLanguageFolder(const QString &folder) { gFolderOverride = folder; }

QString LanguageFolder()
{
    if (!gFolderOverride.isEmpty())
        return gFolderOverride;
    const QString exeDir = ExecutableFolder();
    const QString candidates[] = {
        exeDir + QStringLiteral("/Language"),                        // build tree, portable use
        exeDir + QStringLiteral("/../share/plendor/Language"),       // installed
    };
    for (const QString &c : candidates)
        if (QFileInfo(c).isDir())
            return QDir::cleanPath(c);
    return QDir::cleanPath(candidates[0]);
}

QString CommonLanguageFileName(const QString &name)
{
    return LanguageFolder() + QStringLiteral("/common/") + name + QStringLiteral(".lng");
}

QString MainLanguageFileName(const QString &name)
{
    return LanguageFolder() + QLatin1Char('/') + name + QStringLiteral(".lng");
}

QStringList ListLanguageFiles()
{
    QStringList names;
    const QFileInfoList files =
        QDir(LanguageFolder()).entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &fi : files)
        names << fi.completeBaseName();
    return names;
}

void ReadLanguageSection(const TIniFile &file, TLanguageTexts &texts, int lastIndex, const QString &section)
{
    lastIndex = std::min<int>(lastIndex, int(texts.size()) - 1);
    for (int i = 0; i <= lastIndex; ++i)
        texts.Set(i, ReadEntry(file, section, i));
}

bool LoadCommonLanguageFile(const QString &name)
{
    return LoadLanguageFile(CommonLanguageFileName(name), CommonLanguageSections(), TLoadMode::Replace);
}

bool LoadMainLanguageFile(const QString &name)
{
    return LoadLanguageFile(MainLanguageFileName(name), MainLanguageSections(), TLoadMode::Replace);
}

void SetLanguage(const QString &name)
{
    Main_Language = name;
    sCurrentLanguage = name;
    SetInterfaceCodePageLanguage(name);
    const QString base = BaseLanguageName();
    LoadCommonLanguageFile(base);
    bool haveMain = LoadMainLanguageFile(base);
    if (name != base) {
        LoadLanguageFile(CommonLanguageFileName(name), CommonLanguageSections(), TLoadMode::Overlay);
        haveMain = LoadLanguageFile(MainLanguageFileName(name), MainLanguageSections(), TLoadMode::Overlay) || haveMain;
    }
    if (haveMain)
        ApplyLanguage();
}

int AddChangeLanguageHook(std::function<void()> hook, int order)
{
    const int handle = gNextHook++;
    auto pos = std::upper_bound(gHooks.begin(), gHooks.end(), order,
                                [](int o, const THook &h) { return o < h.Order; });
    gHooks.insert(pos, THook{handle, order, std::move(hook)});
    return handle;
}

void RemoveChangeLanguageHook(int handle)
{
    std::erase_if(gHooks, [handle](const THook &h) { return h.Handle == handle; });
}

void ApplyLanguage()
{
    // Handles first: a hook may register or remove hooks while the texts change, and a hook
    // removed meanwhile (its form destroyed) must not run.
    std::vector<int> handles;
    for (const THook &h : gHooks)
        handles.push_back(h.Handle);
    for (int handle : handles) {
        auto it = std::find_if(gHooks.begin(), gHooks.end(), [handle](const THook &h) { return h.Handle == handle; });
        if (it == gHooks.end() || !it->Call)
            continue;
        const std::function<void()> call = it->Call;
        try {
            call();
        } catch (const std::exception &) {
            // A form that fails to take its texts keeps its old ones; the others still change.
        }
    }
    ProcessPendingEvents();
}
