/*
 * Locates and loads assembled guest images, and wraps them as a ROM whose buffer lasts as long as
 * the process.
 */
#include "guest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

std::string guestPath(const std::string& name)
{
    return std::string(ORVEX_GUEST_DIR) + "/" + name + ".bin";
}

std::vector<uint8_t> guestImage(const std::string& name)
{
    std::ifstream f(guestPath(name), std::ios::binary);
    EXPECT_TRUE(f.good()) << "guest image " << guestPath(name) << " missing";
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

GuestRom guestRom(const std::string& name)
{
    static std::vector<std::vector<uint8_t>> images;
    GuestRom rom = {};
    if (name.empty())
        return rom;
    std::vector<uint8_t>& img = images.emplace_back(guestImage(name));
    // Taken before padding, so the SoC is told the real length: 65 bytes stay 65 in a 128-byte
    // buffer.
    rom.sizes[0] = uint32_t(img.size());
    img.resize((img.size() + 63) / 64 * 64, 0xFF);
    rom.pieces[0] = img.data();
    rom.numPieces = 1;
    return rom;
}
