#pragma once
// A decoding helper's request waited for on a worker thread, as the frames' preparers run:
// the answer, or Aborted soon after the token is cancelled.
#include "preview/decode/uDecodeHelper.h"

TDecodeResult WaitForDecode(TDecodeHelper &Helper, quint64 Session, const TDecodeRequest &Request,
                            const plendor::CancelToken &Token);
