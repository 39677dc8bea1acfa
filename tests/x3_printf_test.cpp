// The Axim X3 debug-print hook: Thumb calls of the ROM's print routine at its
// real address print the formatted UTF-16 text on standard error when the hook
// is built in, and nothing without it; either way the routine itself runs
// unchanged.
#include "machine.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t PRINTF_PC = 0x8006EE64;
constexpr uint32_t THUMB_ADDS_R7_1_BX_LR = 0x47703701;
constexpr uint32_t ARM_ADD_R7_1 = 0xE2877001, ARM_BX_LR = 0xE12FFF1E;

// The two builds' tests carry their own suite names.
#ifdef SUPPORT_AXIM_PRINTF
constexpr bool kHook = true;
#define PRINTF_SUITE AximPrintf
#else
constexpr bool kHook = false;
#define PRINTF_SUITE AximNoPrintf
#endif

MachineConfig aximRam()
{
    MachineConfig cfg;
    cfg.ramBase = 0x80000000;
    return cfg;
}

// Runs the call at `label` with the Thumb routine in RAM at its address.
std::string callPrint(GuestMachine& m, const std::string& label)
{
    m.write32(PRINTF_PC, THUMB_ADDS_R7_1_BX_LR);
    testing::internal::CaptureStderr();
    m.runFrom(label);
    return testing::internal::GetCapturedStderr();
}

TEST(PRINTF_SUITE, ConversionsFromTheArgumentWords)
{
    GuestMachine m("x3_printf", aximRam());
    const uint32_t args = m.sym("args_all");
    EXPECT_EQ(callPrint(m, "call_all"), kHook ? "beef cafe 0x00001234 -7 4000000000 wide % 42|" : "");
    EXPECT_EQ(m.reg(7), 1u) << "the routine ran once after the hook";
    EXPECT_EQ(m.reg(1), args) << "registers untouched";
    EXPECT_EQ(m.reg(13), 0x800F0000u);
    EXPECT_EQ(m.read32(args), 0xBEEFu) << "memory untouched";
}

TEST(PRINTF_SUITE, ShortFormats)
{
    struct Case {
        const char* label;
        const char* printed;
    } const cases[] = {
        {"call_width", "w=ab\n"},  // width and length ignored: no zero fill
        {"call_odd_format", "w=ab\n"},
        {"call_tail", "end"},  // a format ending in a bare % prints nothing more
        {"call_unknown", "unknown format modifier %q!"},
    };
    for (const Case& c : cases) {
        GuestMachine m("x3_printf", aximRam());
        EXPECT_EQ(callPrint(m, c.label), kHook ? c.printed : "") << c.label;
        EXPECT_EQ(m.reg(7), 1u) << c.label;
    }
}

TEST(PRINTF_SUITE, OnlyTheThumbStepLooks)
{
    GuestMachine m("x3_printf", aximRam());
    m.write32(PRINTF_PC, ARM_ADD_R7_1);
    m.write32(PRINTF_PC + 4, ARM_BX_LR);
    testing::internal::CaptureStderr();
    m.runFrom("call_arm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m.reg(7), 1u);
}

}  // namespace
