// The Zire 72 debug-print hook: calls of the ROM's print routine at its real
// address print the formatted text on standard error when the hook is built
// in, and nothing without it; either way the routine itself runs unchanged.
#include "machine.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t PRINTF_PC = 0x200959BC;
constexpr uint32_t ADD_R8_1 = 0xE2888001;
constexpr uint32_t BX_LR = 0xE12FFF1E;
constexpr uint32_t THUMB_ADDS_R7_1_BX_LR = 0x47703701;

// The two builds' tests carry their own suite names.
#ifdef SUPPORT_Z72_PRINTF
constexpr bool kHook = true;
#define PRINTF_SUITE Z72Printf
#else
constexpr bool kHook = false;
#define PRINTF_SUITE Z72NoPrintf
#endif

// Runs the call at `label` with the ROM's RAM around the routine's address.
std::string callPrint(GuestMachine& m, const std::string& label)
{
    m.write32(PRINTF_PC, ADD_R8_1);
    m.write32(PRINTF_PC + 4, BX_LR);
    testing::internal::CaptureStderr();
    m.runFrom(label);
    return testing::internal::GetCapturedStderr();
}

MachineConfig z72Ram()
{
    MachineConfig cfg;
    cfg.ramBase = 0x20000000;
    return cfg;
}

TEST(PRINTF_SUITE, EachConversionFromRegistersAndStack)
{
    GuestMachine m("z72_printf", z72Ram());
    const std::string err = callPrint(m, "call_all");
    EXPECT_EQ(err, kHook ? "beef cafe 0x00001234 -7 4000000000 str % ab 42 -2147483648|" : "");
    EXPECT_EQ(m.reg(8), 1u) << "the routine ran once after the hook";
    EXPECT_EQ(m.reg(1), 0xBEEFu) << "registers untouched";
    EXPECT_EQ(m.reg(2), 0xCAFEu);
    EXPECT_EQ(m.reg(3), 0x1234u);
    EXPECT_EQ(m.reg(13), 0x200F0000u - 24);
    EXPECT_EQ(m.read32(0x200F0000 - 24), uint32_t(-7)) << "stack untouched";
}

TEST(PRINTF_SUITE, ShortFormats)
{
    struct Case {
        const char* label;
        const char* printed;
    } const cases[] = {
        {"call_hello", "x=5\n"},
        {"call_tail", "end"},  // a format ending in a bare % prints nothing more
        {"call_unknown", "unknown format modifier %q!"},
    };
    for (const Case& c : cases) {
        GuestMachine m("z72_printf", z72Ram());
        EXPECT_EQ(callPrint(m, c.label), kHook ? c.printed : "") << c.label;
        EXPECT_EQ(m.reg(8), 1u) << c.label;
    }
}

// A Thumb instruction at the address runs through the ARM executor as its
// ARM equivalent, and the hook sees it there too.
TEST(PRINTF_SUITE, ThumbRoutine)
{
    GuestMachine m("z72_printf", z72Ram());
    m.write32(PRINTF_PC, THUMB_ADDS_R7_1_BX_LR);
    testing::internal::CaptureStderr();
    m.runFrom("call_thumb");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kHook ? "thumb 7\n" : "");
    EXPECT_EQ(m.reg(7), 1u);
}

}  // namespace
