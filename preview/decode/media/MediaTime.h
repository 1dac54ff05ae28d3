#pragma once
// The time texts of the player: hours only when there are any, every part with at least two
// digits, joined by the locale's time separator (3723 s: 01:02:03; 123 s: 02:03).
#include <cstdint>
#include <string>

namespace plendor::media {

inline std::string FormatPlayTime(std::int64_t secs, const std::string &separator)
{
    if (secs < 0)
        secs = 0;
    const std::int64_t hours = secs / 3600;
    const std::int64_t minutes = secs / 60 - hours * 60;
    const std::int64_t seconds = secs % 60;
    auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string text = hours > 0 ? two(hours) + separator : std::string();
    return text + two(minutes) + separator + two(seconds);
}

}  // namespace plendor::media
