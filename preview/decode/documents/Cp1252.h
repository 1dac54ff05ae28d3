#pragma once
// Windows-1252, the code page of the 8-bit text in Word, Write and Palm documents, decoded by
// a table so no converter has to be loaded inside the confined helper.
#include <QChar>
#include <QString>

#include <cstdint>

namespace plendor::decode::docs {

inline QChar Cp1252(std::uint8_t b)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(char16_t(b));
}

}  // namespace plendor::decode::docs
