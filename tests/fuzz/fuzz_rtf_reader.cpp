// links: plendor_preview Qt6::Gui
// Reads arbitrary bytes as an RTF document and walks what came out: the reader must end on
// every input (open braces, deep groups, \bin past the end, cut control words) without a
// crash, and the document must hold no more characters than the input could make.
#include "preview/text/uRtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const auto doc = ReadRtfDocument(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc)
        std::abort();
    // Every byte yields at most one character, and a cell or a paragraph costs at least two
    // bytes ("\cell", "\par"), so the text can never be much longer than the input.
    const QString text = doc->toPlainText();
    if (text.size() > qsizetype(size) + 2)
        std::abort();
    return 0;
}
