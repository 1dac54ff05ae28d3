// Icon directories: the length of the icon file they describe, or no icon at all.
#include "_shared_units/units/uIconFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// An icon directory with one entry per (image size, image offset).
std::vector<std::uint8_t> Directory(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> images,
                                    std::uint8_t reserved = 0, std::uint16_t planes = 1)
{
    std::vector<std::uint8_t> b{0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    for (auto [size, offset] : images) {
        const std::uint8_t e[16] = {16, 16, 0, reserved, static_cast<std::uint8_t>(planes), 0, 32, 0,
                                    std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                    std::uint8_t(size >> 24), std::uint8_t(offset), std::uint8_t(offset >> 8),
                                    std::uint8_t(offset >> 16), std::uint8_t(offset >> 24)};
        b.insert(b.end(), e, e + 16);
    }
    return b;
}

TEST(IcoFileSize, DirectoryGivesTheFileLengthOrNoIcon)
{
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        std::int64_t offset;
        std::int64_t want;  // -1: no icon
    };
    auto shifted = [](std::vector<std::uint8_t> b, std::size_t by) {
        b.insert(b.begin(), by, 0xEE);
        return b;
    };
    const Case cases[] = {
        {"two images back to back", Directory({{100, 38}, {50, 138}}), 0, 188},
        {"a gap before the second image", Directory({{100, 38}, {50, 140}}), 0, -1},
        {"first image not right after the directory", Directory({{100, 40}}), 0, -1},
        {"reserved byte 255", Directory({{10, 22}}, 255), 0, 32},
        {"reserved byte 7", Directory({{10, 22}}, 7), 0, -1},
        {"two planes", Directory({{10, 22}}, 0, 2), 0, -1},
        {"no images", Directory({}), 0, -1},
        {"directory cut short", [] { auto b = Directory({{10, 38}, {10, 48}}); b.resize(30); return b; }(), 0, -1},
        {"fewer than 12 bytes", {0, 0, 1, 0, 1, 0}, 0, -1},
        // Offsets inside the directory are relative to the icon's start, not to the data's.
        {"icon further on in the data", shifted(Directory({{10, 22}}), 7), 7, 32},
        {"offset past the data", Directory({{10, 22}}), 40, -1},
        {"negative offset", Directory({{10, 22}}), -1, -1},
    };
    for (const Case &c : cases) {
        std::int64_t size = -1;
        const bool found = GetIcoFileSize(c.bytes, size, c.offset);
        EXPECT_EQ(found, c.want >= 0) << c.what;
        EXPECT_EQ(size, c.want) << c.what;  // a refused directory leaves Size as it was
    }
}

}  // namespace
