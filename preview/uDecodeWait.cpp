#include "preview/uDecodeWait.h"

#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"

#include <chrono>
#include <future>

TDecodeResult WaitForDecode(TDecodeHelper &Helper, quint64 Session, const TDecodeRequest &Request,
                            const plendor::CancelToken &Token)
{
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    std::future<TDecodeResult> answer = promise->get_future();
    Helper.Request(Session, Request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    bool cancelled = false;
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!cancelled && Token.Cancelled()) {
            // The request ends Aborted once the helper object sees the cancel.
            Helper.Cancel(Session);
            cancelled = true;
        }
    }
    return answer.get();
}

QString HelperStopNote(const QString &Reason)
{
    // A decoder's reason may quote the file (an entry's name): shown with its marks.
    return FormatText(TextOr(Preview[5], "The preview stopped: %s."), {VisibleMarks(Reason)});
}
