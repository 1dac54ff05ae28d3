#include "preview/uDecoders.h"

#include <QCoreApplication>
#include <memory>

namespace {

std::unique_ptr<TDecodeHelper> &Slot(TDecoderUse Use)
{
    static std::unique_ptr<TDecodeHelper> pane, thumbnails;
    return Use == TDecoderUse::Pane ? pane : thumbnails;
}

// Before the application object goes, so that no result is posted to an application that
// is gone and no helper outlives the program.
void StopDecoders()
{
    Slot(TDecoderUse::Pane).reset();
    Slot(TDecoderUse::Thumbnails).reset();
}

}  // namespace

TDecodeHelper &Decoder(TDecoderUse Use)
{
    std::unique_ptr<TDecodeHelper> &slot = Slot(Use);
    if (!slot) {
        static bool stopRegistered = false;
        if (!stopRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(&StopDecoders);
            stopRegistered = true;
        }
        slot = std::make_unique<TDecodeHelper>(TDecodeHelper::TOptions{DefaultDecodeHelperProgram()});
    }
    return *slot;
}

void StartDecodersAhead()
{
    Decoder(TDecoderUse::Pane).StartAhead();
    Decoder(TDecoderUse::Thumbnails).StartAhead();
}
