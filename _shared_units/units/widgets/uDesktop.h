#pragma once
// The desktop the program runs on: screen depth and opening addresses.
#include <QString>

// Bits per pixel of the primary screen; 0 when there is none.
int GetScreenBitsPerPixel();

// Opens Target (a web address, a "mailto:" link or a file) with the desktop's
// handler for it. Failures are ignored.
void OpenURL(const QString &Target);
