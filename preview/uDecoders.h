#pragma once
// The program's two decoding helpers: one for the preview pane, one for thumbnails and
// details, so that a file list full of thumbnails never holds up the pane and the reverse.
// Each starts its process on first use; both end when the application ends.
#include "preview/decode/uDecodeHelper.h"

enum class TDecoderUse { Pane, Thumbnails };

// User-interface thread only.
TDecodeHelper &Decoder(TDecoderUse Use);

// Starts both helpers' processes now, before anything is previewed, so that the first
// preview does not wait for a helper to load its libraries. Returns at once.
void StartDecodersAhead();
