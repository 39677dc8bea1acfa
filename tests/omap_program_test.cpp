// The OMAP test program (the real entry, the SoC, the null board) run as a
// process: a ROM that lives on timer interrupts and quits on request, SDL
// failing to start, and no ROM at all.
#include "child.h"
#include "guest.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// omap_tick reports its twentieth timer interrupt; SIGTERM then reaches SDL
// as a quit event, which ends the program with status 0.
TEST(OmapProgram, BootsARomThatTakesTimerInterruptsAndQuitsOnRequest)
{
    const std::string report = "20 timer interrupts\n";
    const ChildResult r = runChild({NULL_PROGRAM_OMAP, "-r", guestPath("omap_tick")}, kHeadless, 30, report);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find(report + "quit reqested\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(OmapProgram, SdlThatCannotStartEndsWithStatus1)
{
    const ChildResult r = runChild({NULL_PROGRAM_OMAP, "-r", guestPath("omap_tick")},
                                   {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const size_t at = r.err.find("Couldn't initialize SDL: ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n', at), r.err.size() - 1) << "the message is the last line";
    EXPECT_EQ(r.err.find("20 timer interrupts"), std::string::npos) << "the guest never ran";
}

TEST(OmapProgram, WithoutRomTheFirstFetchStops)
{
    const ChildResult r = runChild({NULL_PROGRAM_OMAP, "-x"}, kHeadless);
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    EXPECT_NE(r.err.find("to PA 0x00000000 fails\n"), std::string::npos) << r.err;
}

}  // namespace
