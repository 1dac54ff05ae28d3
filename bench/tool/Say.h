#pragma once
// What the bench tool says on stderr: a line, or what the engine says, each paragraph once
// (mounting a cut image says what it lacks, the analysis of its volume says it again, and an
// output names a volume that could not be read as the analysis named it).
#include "recovery/uRecoveryMasterLink.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <vector>

inline void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

inline void sayOnce(const QString &text)
{
    static QSet<QString> said;
    QStringList fresh;
    for (const QString &paragraph : text.split(QStringLiteral("\n\n")))
        if (!said.contains(paragraph)) {
            said.insert(paragraph);
            fresh << paragraph;
        }
    if (!fresh.isEmpty())
        err(fresh.join(QStringLiteral("\n\n")));
}

// The files an output wrote that may not hold their own bytes, each kind on lines of its own,
// with the reason, as the window's finish page groups them. Name shows a path as the tool
// prints paths.
inline void sayDoubts(const std::vector<TSaveDoubt> &Doubts, const std::function<QString(const QString &)> &Name)
{
    for (const TFileDoubtKind kind : SaveDoubtKinds)
        for (const TSaveDoubt &d : Doubts) {
            if (d.Kind != kind)
                continue;
            switch (kind) {
            case TFileDoubtKind::Record:
                err(Name(d.Name) + QStringLiteral(": written from a damaged record: ") + d.Reason);
                break;
            case TFileDoubtKind::MarkedOnly:
                err(Name(d.Name) + QStringLiteral(": written, but may hold another file's bytes: ") + d.Reason);
                break;
            // These reasons say what was written and why it may be wrong themselves.
            case TFileDoubtKind::NotItsType:
            case TFileDoubtKind::Claimed:
            case TFileDoubtKind::CopiesDiffer:
            case TFileDoubtKind::BrokenChain:
            case TFileDoubtKind::FolderListing:
            case TFileDoubtKind::FolderInPart:
            case TFileDoubtKind::LongName:
            case TFileDoubtKind::SharedListing:
                err(Name(d.Name) + QStringLiteral(": ") + d.Reason);
                break;
            case TFileDoubtKind::None:
                break;
            }
        }
}
