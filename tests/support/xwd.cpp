/*
 * Turns a dump into packed 0xRRGGBB pixels and compares them with expected RGB565 values. readXwd
 * loads the whole file and checks the header against its size before touching the image, so a
 * rejected dump leaves it unchanged. xwdMismatches narrows each pixel through toRgb565 before
 * comparing.
 */
#include "xwd.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

bool readXwd(const std::string& path, XwdImage* img)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A field past the end reads as 0, so an empty or unreadable file fails the test of field 1
    // below.
    auto field = [&](unsigned i) {
        const size_t o = 4 * size_t(i);
        return o + 4 <= f.size() ? uint32_t(f[o]) << 24 | f[o + 1] << 16 | f[o + 2] << 8 | f[o + 3] : 0;
    };
    const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                   greenMask = field(15), blueMask = field(16), nColors = field(19);
    const size_t data = size_t(headerSize) + 12 * size_t(nColors);
    if (field(1) != 7 || format != 2 /* ZPixmap */ || bitsPerPixel != 32 || !width || width > 4096 ||
        height > 4096 || bytesPerLine < 4 * width || data + size_t(bytesPerLine) * height > f.size())
        return false;
    // Moves the masked bits down to bit 0: 0x123456 under mask 0xFF00 gives 0x34. __builtin_ctz is
    // undefined for 0, hence the test.
    auto channel = [](uint32_t px, uint32_t mask) {
        return mask ? (px & mask) >> __builtin_ctz(mask) : 0;
    };
    img->width = width;
    img->height = height;
    img->rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &f[data + size_t(y) * bytesPerLine + 4 * x];
            const uint32_t px = byteOrder ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                          : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
            img->rgb[size_t(y) * width + x] =
                channel(px, redMask) << 16 | channel(px, greenMask) << 8 | channel(px, blueMask);
        }
    }
    return true;
}

uint16_t toRgb565(uint32_t rgb)
{
    // 0xFF8040 keeps the top bits 31, 32 and 8 and packs to 0xFC08.
    return uint16_t((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F));
}

unsigned xwdMismatches(const XwdImage& img, const std::function<uint16_t(uint32_t x, uint32_t y)>& want)
{
    unsigned wrong = 0;
    // wrong++ runs for every mismatch, so the count is complete though only five are reported.
    for (uint32_t y = 0; y < img.height; y++)
        for (uint32_t x = 0; x < img.width; x++)
            if (toRgb565(img.at(x, y)) != want(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << img.at(x, y) << " for "
                              << want(x, y);
    return wrong;
}
