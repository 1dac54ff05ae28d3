#pragma once
// Small text helpers.
#include <QString>
#include <QStringList>
#include <functional>

// True when some item equals S; without CaseSensitive only the ASCII letters a to z
// are folded (other letters must match exactly).
bool IsTextInArray(const QString &S, const QStringList &Items, bool CaseSensitive);

// S with every occurrence of Sub removed, searching again from the start after each
// removal, so pieces that join into a new occurrence go too ("aabb" less "ab" is "").
// An empty S or Sub gives S.
QString DeleteAllSubStr(const QString &S, const QString &Sub);

// Cuts S from the end until TextWidth(S) (or of S + "..." with Ellipsis) fits into
// MaxWidth, then appends "..." with Ellipsis. Returns true when S was changed; when
// there is no room at all (MaxWidth <= 0, or not even "..." fits) S becomes empty.
// The widgets layer offers the same with a font's metrics.
bool FitTextToWidth(QString &S, int MaxWidth, const std::function<int(const QString &)> &TextWidth,
                    bool Ellipsis);

// S begun with a capital, as a sentence and each line of a tip begin: a lower-case first
// letter becomes its capital. Reasons are written to stand inside a sentence too ("Cannot be
// recovered: its chain ends ..."), so a text that sets one apart starts it here.
QString SentenceStart(const QString &S);

// Sentences as one text, each begun with a capital (SentenceStart), ". " between them (a blank
// alone after one that ends with its own full stop); empty ones are left out.
QString JoinSentences(const QStringList &Sentences);
