// An SD card image in memory behind the card model's sector callbacks, for
// the tests of the MMC hosts: sectors in `failing`, and those beyond the
// image, fail like a short read or write.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

struct MemSdImage {
    static constexpr uint32_t SECTOR = 512;
    std::vector<uint8_t> bytes;
    std::set<uint32_t> failing;

    // `sectors` sectors of a pattern that differs from sector to sector.
    explicit MemSdImage(uint32_t sectors) : bytes(sectors * SECTOR)
    {
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = uint8_t(i * 7 + i / SECTOR * 13 + 1);
    }
    uint8_t* sector(uint32_t n) { return &bytes[n * SECTOR]; }
    std::vector<uint8_t> sectors(uint32_t first, uint32_t n) { return {sector(first), sector(first) + n * SECTOR}; }
    bool ok(uint32_t n) const { return n < bytes.size() / SECTOR && !failing.count(n); }
};

// Data to write, different for every seed.
inline std::vector<uint8_t> sdTestPattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = uint8_t(seed + i * 31 + i / 7);
    return v;
}
// The image the callbacks serve.
inline MemSdImage* gSdImage;

inline bool memSdImageR(uint32_t n, void* buf)
{
    if (!gSdImage->ok(n))
        return false;
    memcpy(buf, gSdImage->sector(n), MemSdImage::SECTOR);
    return true;
}

inline bool memSdImageW(uint32_t n, const void* buf)
{
    if (!gSdImage->ok(n))
        return false;
    memcpy(gSdImage->sector(n), buf, MemSdImage::SECTOR);
    return true;
}
