#pragma once
// The deep-scan confirmation answered from inside its modal loop, as a user answers it: each
// time the dialog shows, the answer acts on it (chooses types, presses OK or Cancel); a
// dialog still open afterwards is cancelled, so no test ever waits on it. Without an answer
// of its own a test gets OK pressed on the dialog as it opens (every type).
#include <functional>

class TfDeepAnalyseMessage;

namespace DeepScanAnswer {
using TAnswer = std::function<void(TfDeepAnalyseMessage &)>;
// Sets the answer (nullptr: OK as the dialog opens) and counts showings from 0 again.
void Set(TAnswer Answer);
// How often the dialog showed since the last Set.
int Shown();
// Sets the answer for as long as it lives.
class TScoped {
public:
    explicit TScoped(TAnswer Answer) { Set(std::move(Answer)); }
    ~TScoped() { Set(nullptr); }
    TScoped(const TScoped &) = delete;
    TScoped &operator=(const TScoped &) = delete;
};
}  // namespace DeepScanAnswer
