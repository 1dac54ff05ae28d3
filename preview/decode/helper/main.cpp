// plendor-decode: decodes found files for Plendor in a process of its own, so that a
// hostile or damaged file can at worst crash or stall this process, never the program.
//
// The program starts it with the socket to talk over as descriptor 3. It loads what the
// decoders need, confines itself, says it is ready, and serves the program's requests until
// the socket closes. It dies with the program.
#include "preview/decode/helper/Confinement.h"
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/helper/HelperLoop.h"
#include "platform/MemoryAdvice.h"
#include "_shared_units/units/gui/uInertText.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kSocket = 3;

void CloseInheritedDescriptors()
{
    // Nothing but the standard streams and the socket is meant for this process.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, kSocket + 1, ~0u, 0) == 0)
        return;
#endif
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (long fd = kSocket + 1; fd < (max > 0 ? max : 1024); ++fd)
        ::close(int(fd));
}

}  // namespace

int main(int argc, char **argv)
{
    KeepFreedBlocksForReuse();
    CloseInheritedDescriptors();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1;
    // Writes past the file-size limit fail with EFBIG instead of killing the process, and a
    // closed socket is an error rather than a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    // Decoders run without a display; the offscreen platform gives them fonts and painting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A picture a laid-out page names that Qt's loader cannot read is answered blank.
    InstallInertTextLayout();

    using namespace plendor::decode;
    RegisterPictureKind();
    RegisterRawKind();
    RegisterExecutableKind();
    RegisterDocumentKind();
    RegisterSpreadsheetKind();
    RegisterPdfKind();
    RegisterHtmlKind();
    RegisterMailKind();
    RegisterMediaKind();
    RegisterArchiveKind();
#ifdef PLENDOR_DECODE_TEST_KINDS
    RegisterTestKinds();
#endif
    PreloadPictureSupport();
    PreloadPdfSupport();

    std::string error;
    if (!Confine(&error)) {
        std::fprintf(stderr, "plendor-decode: %s\n", error.c_str());
        return 3;
    }
    return ServeHelper(kSocket);
}
