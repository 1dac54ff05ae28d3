#pragma once
// The disc label as the volume descriptors hold it. The primary descriptor's volume id has
// 32 bytes, which take the label's UTF-8 bytes; the Joliet one has 16 UTF-16 characters. A
// label is cut only where a character ends: a cut inside one leaves bytes that no reader
// turns back into the label.
#include <QByteArray>
#include <QString>

// The bytes of the primary volume id for Label (blanks around it left out): its UTF-8, cut
// after the last whole character that ends within 32 bytes.
QByteArray PrimaryVolumeId(const QString &Label);
