#include "engine/e_uDeletedData.h"

#include <QFileInfo>

QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use, const QString &Owner)
{
    switch (Use) {
    case TClusterUse::InUse:
        if (!Owner.isEmpty())
            return QStringLiteral("its first cluster %1 belongs to %2 now: its data was written over").arg(Cluster).arg(Owner);
        return QStringLiteral("its first cluster %1 belongs to another file now: its data was written over").arg(Cluster);
    case TClusterUse::Outside:
        return QStringLiteral("its first cluster %1 lies outside the volume's data area").arg(Cluster);
    case TClusterUse::Free:
    case TClusterUse::MarkedOnly:
    case TClusterUse::Unknown:
        break;
    }
    return {};
}

QString DeletedFirstClusterDoubt(Int64 Cluster, TClusterUse Use)
{
    if (Use != TClusterUse::MarkedOnly)
        return {};
    return QStringLiteral("its first cluster %1 is marked in use in the volume's table, but no live file holds it: "
                          "written as it lies")
        .arg(Cluster);
}

QString NotItsTypeDoubt(const QString &Name)
{
    const QString ext = QFileInfo(Name).suffix().trimmed().toLower();
    return QStringLiteral("written, but its start does not begin as a .%1 does: it may hold another file's bytes").arg(ext);
}
