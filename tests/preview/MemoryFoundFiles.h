#pragma once
// Found files whose bytes a test holds in memory: each one added is an entry in Files, and
// the preview's reader opens it over its bytes. A fixture derives from this besides
// ::testing::Test and calls SetUpFoundFiles in its SetUp, TearDownFoundFiles in its TearDown
// (or SetUpPreviewInEnglish and TearDownPreviewInEnglish for a pane or frame that shows texts).
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/PreviewTestSources.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

namespace previewtest {

class MemoryFoundFiles {
protected:
    // Files emptied and the preview's link at its defaults, but for its reader: that opens the
    // files added here, and any other file has no source.
    void SetUpFoundFiles()
    {
        Files.Clear(-1, true);
        PreviewLink.ResetToDefaults();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            const auto it = m_bytes.find(n);
            return it == m_bytes.end() ? nullptr : std::make_shared<BytesSource>(it->second);
        };
    }
    // The preview's link at its defaults again, and Files emptied.
    static void TearDownFoundFiles()
    {
        PreviewLink.ResetToDefaults();
        Files.Clear(-1, true);
    }
    // The same, with the decoding helper just built and the program's English texts.
    void SetUpPreviewInEnglish()
    {
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        SetUpFoundFiles();
    }
    static void TearDownPreviewInEnglish()
    {
        SetLanguageFolder(QString());
        TearDownFoundFiles();
    }
    // A file of these bytes added to Files; its number.
    int AddFile(const QString &Name, const QByteArray &Bytes, bool Deleted = false)
    {
        TFileInfo f;
        f.strName = Name;
        f.blnFolder = false;
        f.blnDeleted = Deleted;
        f.aSize = Bytes.size();
        const int n = Files.Add(f, 0, false);
        m_bytes[n] = Bytes;
        return n;
    }

private:
    std::map<int, QByteArray> m_bytes;
};

}  // namespace previewtest
