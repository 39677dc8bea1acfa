/*
 * Runs an SD driver guest against a card image and checks the file it leaves behind. The orders go
 * into sector 0 of a reproducible random image, which is written to a temporary file for a child
 * process. Afterwards the file is read back and compared with an image computed here from the
 * starting contents. The child's standard error tells whether the card and driver were content and
 * how the run ended.
 */
#include "sd_guest.h"

#include "child.h"
#include "guest.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t ORDERS_MAGIC = 0x4F474453;
constexpr size_t SECTOR = 512;
constexpr unsigned SECTORS = 32;
const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

using Image = std::vector<uint8_t>;

// Seeding from the orders makes the contents repeatable for a case and different between cases.
// The first eight bytes are then replaced by the magic and the orders.
Image imageWithOrders(uint32_t orders)
{
    std::mt19937 rng(orders + 1);
    Image img(SECTORS * SECTOR);
    for (uint8_t& b : img)
        b = uint8_t(rng());
    const uint32_t head[2] = {ORDERS_MAGIC, orders};
    memcpy(img.data(), head, sizeof(head));
    return img;
}

// The driver copies sectors it read and writes its status sector.
Image imageAfterTheDriver(const Image& before)
{
    Image img = before;
    // Copies from the untouched `before`, so an earlier copy cannot feed a later one: sector 8
    // gets 0, sectors 9-11 get 1-3 and sectors 12-13 get 2-3.
    auto copy = [&](unsigned to, unsigned from, unsigned n) {
        memcpy(&img[to * SECTOR], &before[from * SECTOR], n * SECTOR);
    };
    copy(8, 0, 1);
    copy(9, 1, 3);
    copy(12, 2, 2);
    uint8_t* st = &img[14 * SECTOR];
    // The status sector holds three replies: CMD6 at byte 0, ACMD13 at byte 64 and ACMD51 at byte
    // 128. The rest must be zero.
    memset(st, 0, SECTOR);
    // CMD6 in check mode on a version 1.10 card: 100 mA; in each of the six
    // groups only function 0 is supported; nothing is switched.
    st[1] = 100;
    for (unsigned g = 0; g < 6; g++)
        st[3 + 2 * g] = 0x01;
    // ACMD13: the 4-bit bus that ACMD6 chose, everything else 0.
    st[64] = 0x80;
    // ACMD51: SD version 1.10, 1- and 4-bit bus, CMD20 and CMD23.
    const uint8_t scr[8] = {0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
    memcpy(st + 128, scr, sizeof(scr));
    return img;
}

struct DriverRun {
    ChildResult r;
    Image image;
};

DriverRun runDriver(const char* program, const char* guest, const Image& image)
{
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path = testing::TempDir() + "sd_guest_" + std::to_string(getpid()) + ".img";
    {
        // The inner scope closes the stream, so the whole image is in the file before the child
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    DriverRun run;
    // The child is sent SIGTERM once it prints "sd done"; a run with ORDER_STOP has to end by
    // itself before that.
    run.r = runChild({program, "-r", guestPath(guest), "-s", path}, kHeadless, 60, "sd done\n");
    std::ifstream in(path, std::ios::binary);
    run.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    remove(path.c_str());
    return run;
}

// The first sector where two images differ, for the failure message.
std::string firstDifference(const Image& got, const Image& want)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i])
            return "first difference in sector " + std::to_string(i / SECTOR) + " at byte " +
                   std::to_string(i % SECTOR);
    return "";
}

}  // namespace

void expectSdDriverRun(const SdGuestCase& c, const char* guest, const std::string& stopLine)
{
    const Image before = imageWithOrders(c.orders);
    const DriverRun run = runDriver(c.program, guest, before);
    const std::string& err = run.r.err;
    EXPECT_NE(err.find("opened 32-sector sd card image\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("sd fail"), std::string::npos) << err;
    EXPECT_EQ(err.find("Rejecting"), std::string::npos) << "the card refused a command\n" << err;
    EXPECT_EQ(err.find("Got "), std::string::npos) << "a reply of the wrong kind\n" << err;
    if (c.orders & ORDER_STOP) {
        EXPECT_EQ(run.r.signal, SIGABRT) << err;
        EXPECT_NE(err.find(stopLine), std::string::npos) << err;
        EXPECT_EQ(err.find("sd done"), std::string::npos) << err;
    } else {
        EXPECT_EQ(run.r.exitStatus, 0) << err;
        EXPECT_NE(err.find("sd done\n"), std::string::npos) << err;
    }
    // Checked for both endings, so the writes must have reached the file even when the program
    // aborts.
    const Image want = imageAfterTheDriver(before);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two 16 KiB vectors; the message
    // names the first differing byte instead.
    EXPECT_TRUE(run.image == want) << firstDifference(run.image, want);
}
