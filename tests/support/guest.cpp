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
