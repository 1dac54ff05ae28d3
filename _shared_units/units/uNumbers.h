#pragma once
// Numbers and sizes as interface text. Separators come from FormatSettings(); size
// units are the interface texts e_General[0..4] (bytes, KB, MB, GB, TB), English ones where
// no language is loaded (the command-line tools).
#include <QString>
#include <cstdint>

// Value with thousands separators and no decimals ("1,234,567").
QString FormatNumber(std::int64_t Value);

// Value with thousands separators, rounded to Precision significant digits and at most
// Digits decimals; trailing zero decimals are dropped, and when no decimal but zeros
// is left the whole number is shown ("1.5", "1.25", "1", "1,024"). With IntegerOnly
// the value is rounded to a whole number. Halves round to the even neighbour.
QString FloatToShortStr(int Precision, int Digits, bool IntegerOnly, long double Value);

// A size with its unit in multiples of 1024 ("1.5 KB"); a negative size is shown as
// positive. WithBytes adds the exact byte count in brackets ("1.5 KB (1,536 bytes)").
QString FormatSize(bool WithBytes, std::int64_t Size);

// The exact byte count with thousands separators and the byte unit ("1,536 bytes").
QString FormatBytes(std::int64_t Size);

// Reads a hexadecimal number: blanks around it and a leading "0x" are ignored, letters
// in either case; an empty text gives 0. Digits past 64 bits wrap. Returns false, and
// leaves Value unchanged, at the first character that is not a hex digit.
bool TryHexToInt64(const QString &S, std::int64_t &Value);

// The same for a position the user types: the value must fit a non-negative Int64, so more
// than 16 digits, or 16 digits with the top bit set, are refused instead of wrapping.
bool TryHexToInt64Checked(const QString &S, std::int64_t &Value);
