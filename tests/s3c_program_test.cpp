// The S3C24xx test program of this chip (the real entry, the SoC and the
// null board with its NAND chip) run as a process: it boots a program from
// its NAND image, shows its screen and ends on SDL's quit; it refuses a ROM
// and a short image; SDL failing to start ends it with status 1.
#include "child.h"
#include "guest.h"
#include "s3c_harness.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

namespace {

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

std::string writeImage(const std::string& name, const std::vector<uint8_t>& img)
{
    // Per process: CTest runs the tests of this file in parallel.
    const std::string path =
        testing::TempDir() + name + "_" + std::to_string(kRev) + "_" + std::to_string(getpid()) + ".nand";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
    return path;
}

std::string bootImage()
{
    std::vector<uint8_t> img = s3cNandImage();
    s3cNandPutCode(img, guestImage("s3c_nand_boot"));
    return writeImage("s3c_nand_boot", img);
}

// The program reports its twentieth timer interrupt; SIGTERM then reaches
// SDL as a quit event.
TEST(S3cProgram, BootsFromNandShowsItsScreenAndQuitsOnRequest)
{
    const std::string report = "20 timer interrupts\n";
    const ChildResult r = runChild({NULL_PROGRAM, "-x", "-n", bootImage()}, kHeadless, 60, report);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string expected = "Read 0 bytes of ROM\nread " + std::to_string(s3cNullNandBytes(kRev)) +
                                 " bytes of nand\nSCREEN configured for 32 x 32\n" + report + "quit reqested\n";
    EXPECT_EQ(r.err, expected);
}

TEST(S3cProgram, RefusesToBootWithARom)
{
    const ChildResult r = runChild({NULL_PROGRAM, "-r", guestPath("s3c_nand_boot"), "-n", bootImage()}, kHeadless);
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    EXPECT_NE(r.err.find("cannot bootload with ROM present\n"), std::string::npos) << r.err;
}

TEST(S3cProgram, ShortNandImageStopsStartUp)
{
    std::vector<uint8_t> img = s3cNandImage();
    img.resize(img.size() - 1);
    const ChildResult r = runChild({NULL_PROGRAM, "-x", "-n", writeImage("short", img)}, kHeadless);
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    const std::string tail = "Cannot read nand. got " + std::to_string(img.size()) + ", wanted " +
                             std::to_string(img.size() + 1) + "\ncannot tell NAND to read\n";
    EXPECT_EQ(r.err, "Read 0 bytes of ROM\n" + tail);
}

TEST(S3cProgram, SdlThatCannotStartEndsWithStatus1)
{
    const ChildResult r = runChild({NULL_PROGRAM, "-x", "-n", bootImage()},
                                   {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\nCouldn't initialize SDL: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find("20 timer interrupts"), std::string::npos) << "the guest never ran";
}

}  // namespace
