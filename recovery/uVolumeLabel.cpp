#include "recovery/uVolumeLabel.h"

#include <QTextBoundaryFinder>

namespace {
constexpr qsizetype kPrimaryIdBytes = 32;
}  // namespace

QByteArray PrimaryVolumeId(const QString &Label)
{
    const QString label = Label.trimmed();
    const QByteArray whole = label.toUtf8();
    if (whole.size() <= kPrimaryIdBytes)
        return whole;
    // Characters as the reader sees them: a letter with its combining marks, an emoji with
    // its joiners, never half of a surrogate pair.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, label);
    qsizetype keep = 0;
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        if (QStringView(label).left(at).toUtf8().size() > kPrimaryIdBytes)
            break;
        keep = at;
    }
    return label.left(keep).trimmed().toUtf8();
}
