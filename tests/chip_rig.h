// The board chips on the real PXA SoC: the SoC is booted on the null board
// without a ROM, a test adds its chips to the SoC's bus and GPIO unit, and
// reaches them by bus accesses as a bus master would.
#pragma once

#include "pxa_GPIO.h"
#include "pxa_harness.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// What a piece of code prints on stderr.
template <typename F>
std::string stderrOf(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

struct ChipRig {
    SoC* soc;
    explicit ChipRig(uint8_t socRev) : soc(pxaBoot(socRev)) {}

    // Every access goes through the bus; a refused one answers false
    // without stopping the emulation.
    bool access(uint32_t pa, uint8_t size, bool write, uint32_t* v) { return pxaTryAccess(soc, pa, size, write, v); }
    uint32_t rd(uint32_t pa, uint8_t size)
    {
        uint32_t v = 0;
        EXPECT_TRUE(access(pa, size, false, &v)) << std::hex << "read of 0x" << pa;
        return v;
    }
    void wr(uint32_t pa, uint8_t size, uint32_t v)
    {
        EXPECT_TRUE(access(pa, size, true, &v)) << std::hex << "write of 0x" << pa;
    }
    // An access the chip must refuse; what it printed.
    std::string refused(uint32_t pa, uint8_t size, bool write, uint32_t v = 0)
    {
        return stderrOf([&] { EXPECT_FALSE(access(pa, size, write, &v)) << std::hex << "access to 0x" << pa; });
    }
    // The level of a SoC GPIO as the guest reads it in GPLR (the chips' lines
    // are inputs of the SoC).
    bool pin(unsigned n) { return pxaRead(soc, PXA_GPIO_BASE + 4 * (n / 32)) >> (n % 32) & 1; }
};
