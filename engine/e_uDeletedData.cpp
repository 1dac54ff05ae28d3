#include "engine/e_uDeletedData.h"

QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use)
{
    switch (Use) {
    case TClusterUse::InUse:
        return QStringLiteral("its first cluster %1 belongs to another file now: its data was written over").arg(Cluster);
    case TClusterUse::Outside:
        return QStringLiteral("its first cluster %1 lies outside the volume's data area").arg(Cluster);
    case TClusterUse::Free:
    case TClusterUse::Unknown:
        break;
    }
    return {};
}
