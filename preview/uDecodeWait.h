#pragma once
// A decoding helper's request waited for on a worker thread, as the frames' preparers run:
// the answer, or Aborted soon after the token is cancelled.
#include "preview/decode/uDecodeHelper.h"

// The pane's note for a decoding helper that stopped on the shown file, with the reason it gave.
QString HelperStopNote(const QString &Reason);

TDecodeResult WaitForDecode(TDecodeHelper &Helper, quint64 Session, const TDecodeRequest &Request,
                            const plendor::CancelToken &Token);
