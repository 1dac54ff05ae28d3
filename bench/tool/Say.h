#pragma once
// What the bench tool says on stderr: a line, or what the engine says, each paragraph once
// (mounting a cut image says what it lacks, the analysis of its volume says it again, and an
// output names a volume that could not be read as the analysis named it).
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>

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
