// Guest programs on the null board: interrupts from the OS timer and the RTC
// reach the guest's handlers at the instruction they must, and the accesses
// the SoC refuses stop the emulation.
#include "CPU.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t PC_UNSET = 0xFFFFFFFF;

// Runs the guest, noting the first turn after its start-up (which passes
// through every mode to set the stacks) at which the CPU is in `mode`, and the
// address of the instruction that turn `watchTurn` was about to execute.
constexpr uint32_t START_UP_TURNS = 100;

struct Watched {
    uint32_t firstTurnInMode = 0;
    uint32_t pcAtWatchTurn = PC_UNSET;
};

Watched runWatching(SoC* soc, uint32_t maxTurns, uint8_t mode, uint32_t watchTurn)
{
    Watched w;
    EXPECT_NE(pxaRunUntil(soc, maxTurns,
                          [&](uint32_t n) {
                              if (n == watchTurn)
                                  w.pcAtWatchTurn = soc->cpu->regs[15];
                              if (!w.firstTurnInMode && n > START_UP_TURNS && soc->cpu->M == mode)
                                  w.firstTurnInMode = n;
                              return pxaMailbox(soc, 0) == MAILBOX_DONE;
                          }),
              0u);
    return w;
}

// OSMR0 = 100: OSCR gets there on turn 800, whose cpuCycle enters the IRQ
// before the instruction of that turn.
TEST(PxaGuest, TimerMatchIsTakenAtTheTurnOfTheMatchingTick)
{
    for (uint8_t rev : {0, 1, 2}) {
        SCOPED_TRACE("rev " + std::to_string(rev));
        SoC* soc = pxaBoot(rev, "pxa_timer_irq");
        const Watched w = runWatching(soc, 5000, ARM_SR_MODE_IRQ, 800);
        EXPECT_EQ(w.firstTurnInMode, 801u);
        EXPECT_EQ(pxaMailbox(soc, 1), 100u) << "OSCR in the handler";
        EXPECT_EQ(pxaMailbox(soc, 2), w.pcAtWatchTurn) << "the interrupted instruction";
        EXPECT_EQ(pxaMailbox(soc, 3), 1u) << "OSSR";
        EXPECT_EQ(pxaMailbox(soc, 4) & 0xFF, 0x53u) << "interrupted SVC mode with IRQ enabled";
    }
}

TEST(PxaGuest, MaskHoldsTheMatchBackAndLevelSteersItToFiq)
{
    SoC* soc = pxaBoot(0, "pxa_fiq_steer");
    ASSERT_NE(pxaRunGuest(soc, 20000), 0u);
    EXPECT_EQ(pxaMailbox(soc, 1), 1u << 26) << "ICPR while masked";
    EXPECT_EQ(pxaMailbox(soc, 2), 0u) << "ICFP while masked";
    EXPECT_EQ(pxaMailbox(soc, 3), 0u) << "exceptions while masked";
    EXPECT_EQ(pxaMailbox(soc, 4), pxaMailbox(soc, 5)) << "FIQ right after the unmasking store";
    EXPECT_EQ(pxaMailbox(soc, 6) & 0xFF, 0xD1u) << "FIQ mode, IRQ and FIQ masked";
    EXPECT_EQ(pxaMailbox(soc, 7), 1u) << "FIQs";
    EXPECT_EQ(pxaMailbox(soc, 8), 1u) << "IRQs";
    EXPECT_EQ(pxaMailbox(soc, 9), 1u << 26) << "ICIP in the IRQ handler";
    EXPECT_EQ(pxaMailbox(soc, 10), 0u) << "ICFP in the IRQ handler";
}

TEST(PxaGuest, RtcHzInterruptAfter2To24Turns)
{
    constexpr uint32_t SECOND = 1u << 24;
    SoC* soc = pxaBoot(0, "pxa_rtc");
    const Watched w = runWatching(soc, SECOND + 100, ARM_SR_MODE_IRQ, 0);
    EXPECT_EQ(w.firstTurnInMode, SECOND + 1);
    EXPECT_EQ(pxaMailbox(soc, 1), SECOND / 8) << "OSCR";
    EXPECT_EQ(pxaMailbox(soc, 2), 1u) << "RCNR";
    EXPECT_EQ(pxaMailbox(soc, 3), 0x0Au) << "RTSR: HZE and HZ";
    EXPECT_EQ(pxaMailbox(soc, 4), 1u << 30) << "ICIP";
    EXPECT_EQ(pxaMailbox(soc, 5), 0x08u) << "RTSR after clearing HZ";
    EXPECT_EQ(pxaMailbox(soc, 6), 0u) << "ICPR after clearing HZ";
}

// pxa_access makes one access described in its mailbox.
enum AccessKind : uint32_t { LDR = 0, STR = 1, LDRH = 2, STRH = 3 };

void setAccess(SoC* soc, uint32_t pa, AccessKind kind, uint32_t value)
{
    pxaWrite(soc, MAILBOX + 4, pa);
    pxaWrite(soc, MAILBOX + 8, kind);
    pxaWrite(soc, MAILBOX + 12, value);
}

TEST(PxaGuest, AcceptedAccessCompletes)
{
    SoC* soc = pxaBoot(0, "pxa_access");
    setAccess(soc, 0x40D000B0, STR, 0x80000007);  // IPR32 exists on every revision
    ASSERT_NE(pxaRunGuest(soc, 1000), 0u);
    EXPECT_EQ(pxaRead(soc, 0x40D000B0), 0x80000007u);
}

TEST(PxaGuestDeathTest, RefusedAccessesStopTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        uint8_t rev;
        uint32_t pa;
        AccessKind kind;
        uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x40D00018, LDR, 0, "Memory read of 4 bytes to PA 0x40d00018 fails\n"},  // ICHP
        {1, 0x40D000A0, STR, 1, "Memory write of 4 bytes to PA 0x40d000a0 fails\n"},  // ICMR2
        {2, 0x40D000D0, LDR, 0, "Memory read of 4 bytes to PA 0x40d000d0 fails\n"},  // past IPR39
        {0, 0x40A00018, STR, 1, "Memory write of 4 bytes to PA 0x40a00018 fails\n"},  // watchdog on
        {2, 0x40D00004, LDRH, 0,
         "socIcPrvMemAccessF: Unexpected read of 2 bytes to 0x40d00004\n"
         "Memory read of 2 bytes to PA 0x40d00004 fails\n"},
        {0, 0x40E00018, STRH, 1,
         "socGpioPrvMemAccessF: Unexpected write of 2 bytes to 0x40e00018\n"
         "Memory write of 2 bytes to PA 0x40e00018 fails\n"},
        {0, 0x50000000, LDR, 0, "Memory read of 4 bytes to PA 0x50000000 fails\n"},  // nothing there
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                SoC* soc = pxaBoot(c.rev, "pxa_access");
                setAccess(soc, c.pa, c.kind, c.value);
                pxaRunGuest(soc, 1000);
            },
            c.line)
            << std::hex << c.pa;
    }
}

}  // namespace
