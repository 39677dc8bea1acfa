// The OMAP UARTs, the serial port of the PXA family in 2 KB blocks: their
// interrupt sources on the two controller levels, the block size, the
// run loop's transmit step and the family's DMA message.
#include "machine.h"
#include "omap_IC.h"
#include "omap_UART.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t THR = 0x00, IER = 0x04, MCR = 0x10, LSR = 0x14, SPR = 0x1C;
constexpr uint32_t IER_TIE = 0x62, MCR_OUT2 = 0x08;
constexpr uint32_t NONE = 0xF000000F;

constexpr struct {
    uint32_t base;
    uint8_t irq;
} kPorts[] = {{OMAP_UART1_BASE, OMAP_I_UART1}, {OMAP_UART2_BASE, OMAP_I_UART2}, {OMAP_UART3_BASE, OMAP_I_UART3}};

// A port's interrupt with the transmitter idle reaches exactly its own
// source: UART1 and UART2 on level 2 (and so level-1 source 0), UART3 on
// level 1.
TEST(OmapUart, TransmitInterruptOnEachPortsOwnSource)
{
    for (const auto& p : kPorts) {
        OmapRig r;
        r.wr(p.base + IER, IER_TIE);
        r.wr(p.base + MCR, MCR_OUT2);
        const bool lv2 = p.irq >= 32;
        EXPECT_EQ(r.itr2(), lv2 ? 1u << (p.irq - 32) : 0u) << std::hex << p.base;
        EXPECT_EQ(r.itr1(), lv2 ? 1u << OMAP_I_LEVEL_2 : 1u << p.irq) << std::hex << p.base;
        r.wr(p.base + MCR, MCR_OUT2 | 0x10);  // loopback cuts the line
        EXPECT_EQ(r.itr1() & (1u << OMAP_I_UART3), 0u);
    }
}

TEST(OmapUart, RegisterBlockIs2K)
{
    OmapRig r;
    r.wr(OMAP_UART2_BASE + SPR, 0x5A, 1);
    EXPECT_EQ(r.rd(OMAP_UART1_BASE + 0x7FC, 1), 0u);
    r.wr(OMAP_UART1_BASE + 0x7FC, 0xFF, 1);
    EXPECT_EQ(r.rd(OMAP_UART1_BASE + 0x800 + SPR, 1), 0x5Au) << "UART2's scratch register";
    EXPECT_EQ(r.rd(OMAP_UART1_BASE + SPR, 1), 0u);
}

// A character written with the FIFOs off leaves the shift register at the
// first UART step, turn 256, before the board's step; all three ports step.
TEST(OmapUart, PortsStepEvery256Turns)
{
    OmapRig r("pxa_count");
    for (const auto& p : kPorts)
        r.wr(p.base + THR, 'x', 1);
    std::vector<uint32_t> lsrAt;
    r.runUntil(600, [&](uint32_t n) {
        if (n == 255 || n == 256 || n == 511)
            for (const auto& p : kPorts)
                lsrAt.push_back(r.rd(p.base + LSR, 1));
        return n == 511;
    });
    EXPECT_EQ(lsrAt, (std::vector<uint32_t>{0x20, 0x20, 0x20, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60}));
}

TEST(OmapUart, GuestTakesEachPortsInterruptThroughItsLevel)
{
    OmapRig r("omap_uart");
    ASSERT_NE(r.runGuest(2000), 0u);
    const std::vector<uint32_t> expected = {
        OMAP_I_LEVEL_2, OMAP_I_UART1 - 32u, 0x02,  // UART1: level 2, transmit data
        OMAP_I_LEVEL_2, OMAP_I_UART2 - 32u, 0x02,  // UART2
        OMAP_I_UART3,   NONE,               0x02,  // UART3: level 1 directly
    };
    std::vector<uint32_t> got;
    for (unsigned i = 0; i < expected.size(); i++)
        got.push_back(r.mailbox(1 + i));
    EXPECT_EQ(got, expected);
}

TEST(OmapUartDeathTest, DmaModeStopsWithTheFamilysName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OmapRig r;
            r.wr(OMAP_UART3_BASE + IER, 0x80, 1);
        },
        "^omapUART: DMA mode cannot be enabled$");
}

}  // namespace
