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

    uint8_t* sector(uint32_t n) { return &bytes[n * SECTOR]; }
    bool ok(uint32_t n) const { return n < bytes.size() / SECTOR && !failing.count(n); }
};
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
