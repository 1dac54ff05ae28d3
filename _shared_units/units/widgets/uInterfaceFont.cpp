#include "_shared_units/units/widgets/uInterfaceFont.h"

#include <QFont>

namespace {

bool HasFamily(const QStringList &Families, const QString &Name)
{
    return Families.contains(Name, Qt::CaseInsensitive);
}

// One step larger in the unit the font is given in.
void GrowByOne(QFont &Font)
{
    if (Font.pointSizeF() > 0)
        Font.setPointSizeF(Font.pointSizeF() + 1);
    else if (Font.pixelSize() > 0)
        Font.setPixelSize(Font.pixelSize() + 1);
}

}  // namespace

void SetVistaFont(QFont &Font, const QStringList &Families)
{
    static const QString segoe = QStringLiteral("Segoe UI");
    static const QString tahoma = QStringLiteral("Tahoma");
    if (Font.family().compare(segoe, Qt::CaseInsensitive) == 0)
        return;
    if (HasFamily(Families, segoe)) {
        Font.setFamily(segoe);
        GrowByOne(Font);
    } else if (HasFamily(Families, tahoma)) {
        Font.setFamily(tahoma);
    } else {
        // Asking for a face that is not there lets fontconfig pick any other; the desktop's
        // interface font is what the user chose for text like this.
        Font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
}
