#pragma once
// Cards made at test time by the card scripts of tests/fixtures/ (make_fat_*.py: mkfs.fat and
// mtools, then the tables written as damage or a crash leaves them), each printing a record of
// the files it planted, and their found files written out as the save walk writes them.
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plendor::test {

// Runs the script tests/fixtures/Script on Image with Args; its output is the record, a line a
// planted file.
inline TToolRun MakeCard(const QString &Script, const QString &Image, const QStringList &Args)
{
    return RunTool(QStringLiteral("python3"),
                   QStringList{sourcePath(QStringLiteral("tests/fixtures/") + Script), Image} + Args);
}

// The path a file the record names Name is listed under: a deleted entry's first letter is
// gone.
inline QString FoundPath(QString Name, bool Deleted)
{
    if (Deleted)
        Name[Name.lastIndexOf(u'/') + 1] = u'_';
    return Name;
}

// Found file N written into Target, below the output folder Out, as the save walk writes it;
// Written gets what Target then holds.
inline TFileSaveResult SaveFound(int N, const QString &Target, const QString &Out, QByteArray &Written)
{
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(N)], Target, -1, -1, Out);
    blnRecovering = false;
    Written = readWholeFile(Target);
    return r;
}

}  // namespace plendor::test
