// The PXA test programs (the real entry, the SoC, the null board) run as
// processes: a ROM that lives on timer interrupts, a quit from the host, and
// SDL failing to start.
#include "child.h"
#include "guest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kPrograms[] = {NULL_PROGRAM_PXA25X, NULL_PROGRAM_PXA26X, NULL_PROGRAM_PXA27X};
// pxa_tick reports its twentieth timer interrupt; SIGTERM then reaches SDL as
// a quit event, which ends the program with status 0.
TEST(PxaProgram, BootsARomThatTakesTimerInterruptsAndQuitsOnRequest)
{
    const std::string report = "20 timer interrupts\n";
    for (const char* program : kPrograms) {
        const ChildResult r = runChild({program, "-r", guestPath("pxa_tick")}, kHeadlessSdl, 30, report);
        EXPECT_EQ(r.signal, 0) << program << "\n" << r.err;
        EXPECT_EQ(r.exitStatus, 0) << program << "\n" << r.err;
        EXPECT_NE(r.err.find(report), std::string::npos) << program << "\n" << r.err;
        EXPECT_EQ(r.out, "") << program;
    }
}

TEST(PxaProgram, SdlThatCannotStartEndsWithStatus1)
{
    const ChildResult r = runChild({kPrograms[0], "-r", guestPath("pxa_tick")},
                                   {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.rfind("Couldn't initialize SDL: ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.err.find("20 timer interrupts"), std::string::npos) << "the guest never ran";
}

}  // namespace
