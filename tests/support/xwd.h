// X window dumps as xwd writes them, for the screenshot tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An X window dump: a big-endian header, the colour map, then the rows of
// pixels. Only the true-colour form X servers give for 24-bit screens is
// read.
struct XwdImage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel, row by row

    uint32_t at(uint32_t x, uint32_t y) const { return rgb[y * width + x]; }
};

bool readXwd(const std::string& path, XwdImage* img);

// A pixel as the guest's RGB565: how SDL widens the guest's 5 and 6 bits to
// 8 is its own business; the top bits are the guest's.
uint16_t toRgb565(uint32_t rgb);

// Compares every pixel, as RGB565, with want(x, y); the first few that differ
// fail the calling test with their place. Returns how many differ.
unsigned xwdMismatches(const XwdImage& img, const std::function<uint16_t(uint32_t x, uint32_t y)>& want);
