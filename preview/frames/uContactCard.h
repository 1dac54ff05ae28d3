#pragma once
// The contact thumbnail card of the file list: a band with the contact's picture (covering
// 40 x 40, corners rounded, outlined) and name, and below it the contact's fields, line by
// line as far as the card reaches.
#include "preview/contacts/uContactReaders.h"

#include <QColor>
#include <QImage>

// The side of the card's picture box.
inline constexpr int ContactCardPictureSide = 40;

// The picture scaled to cover the card's 40 x 40 box and centred (a wide picture shows its
// middle), its corners rounded into the band colour and outlined; null for a null picture.
QImage ContactCardPicture(const QImage &Picture, const QColor &Band);

// The card of the contact; Picture is its own (or the placeholder), drawn as above.
QImage DrawContactCard(const TContactInfo &Contact, const QImage &Picture, int Width, int Height,
                       const QColor &Background);
