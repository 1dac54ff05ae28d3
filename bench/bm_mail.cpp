// The mail preview's list of a 10,000-mail mbox of about 100 MB: the whole road the pane
// takes (the bytes copied into the helper's sealed memory file, split and every message read
// with GMime there, the headers sent back as JSON and read), against reading the file's bytes
// and against a bare GMime parse of the mailbox in its mbox mode.
#include "preview/decode/mail/MailBases.h"
#include "preview/decode/mail/MimeMessage.h"
#include "preview/frames/uMailSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

using namespace plendor;
using namespace plendor::mail;

namespace {

// 10,000 mails of about 10 KB each: headers, a text body of varied lines.
const QByteArray &Mailbox()
{
    static const QByteArray box = [] {
        QByteArray b;
        b.reserve(105 << 20);
        for (int i = 0; i < 10000; ++i) {
            b += "From sender" + QByteArray::number(i % 97) + "@example.com Sat Jan  1 10:00:00 2022\n";
            b += "From: Sender " + QByteArray::number(i % 97) + " <sender" + QByteArray::number(i % 97)
                + "@example.com>\nTo: bob@example.com\nSubject: Mail number " + QByteArray::number(i)
                + "\nDate: Sat, 1 Jan 2022 10:00:00 +0000\nMIME-Version: 1.0\n"
                  "Content-Type: text/plain; charset=utf-8\n\n";
            for (int l = 0; l < 140; ++l)
                b += "Line " + QByteArray::number(l) + " of mail " + QByteArray::number(i)
                    + ": some words of a body that goes on for a while.\n";
            b += "\n";
        }
        return b;
    }();
    return box;
}

void BM_MailboxListInPane(benchmark::State &state)
{
    const QByteArray &box = Mailbox();
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    CancelToken token;
    // The helper started once, as in the running program.
    (void)TMailSession::Open(helper, QByteArray("From a\nSubject: s\n\nx\n"), ftThunderbird, token);
    for (auto _ : state) {
        std::shared_ptr<TMailSession> s = TMailSession::Open(helper, box, ftThunderbird, token);
        if (!s || s->Mails().size() != 10000)
            state.SkipWithError("the mailbox was not listed whole");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * box.size());
}
BENCHMARK(BM_MailboxListInPane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MailboxReadersInProcess(benchmark::State &state)
{
    const QByteArray &box = Mailbox();
    for (auto _ : state) {
        TMails mails;
        ReadMbox(box, mails);
        benchmark::DoNotOptimize(mails.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * box.size());
}
BENCHMARK(BM_MailboxReadersInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadTheFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Inbox"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(Mailbox());
    out.close();
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(in.readAll().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Mailbox().size());
}
BENCHMARK(BM_ReadTheFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BareGMimeMboxParse(benchmark::State &state)
{
    const QByteArray &box = Mailbox();
    InitMime();
    for (auto _ : state) {
        GMimeStream *stream = g_mime_stream_mem_new_with_buffer(box.constData(), size_t(box.size()));
        GMimeParser *parser = g_mime_parser_new_with_stream(stream);
        g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
        int n = 0;
        while (!g_mime_parser_eos(parser)) {
            GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
            if (!m)
                break;
            benchmark::DoNotOptimize(g_mime_parser_get_mbox_marker_offset(parser));
            g_object_unref(m);
            ++n;
        }
        g_object_unref(parser);
        g_object_unref(stream);
        if (n != 10000)
            state.SkipWithError("GMime did not find every mail");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * box.size());
}
BENCHMARK(BM_BareGMimeMboxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
