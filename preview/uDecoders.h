#pragma once
// The program's two decoding helpers: one for the preview pane, one for thumbnails and
// details, so that a file list full of thumbnails never holds up the pane and the reverse.
// Each starts its process on first use; both end when the application ends.
#include "preview/decode/uDecodeHelper.h"

enum class TDecoderUse { Pane, Thumbnails };

// User-interface thread only.
TDecodeHelper &Decoder(TDecoderUse Use);
