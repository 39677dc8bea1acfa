// The serial units in the assembled SoC: which ports each revision has, what
// the board is handed, and the turns on which the run loop moves their data.
#include "pxa_I2C.h"
#include "pxa_I2S.h"
#include "pxa_SSP.h"
#include "pxa_UART.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PxaSerialSoc : public testing::Test {
protected:
    void TearDown() override { nullBoard = NullBoard{}; }
};

bool present(SoC* soc, uint32_t pa)
{
    uint32_t v;
    return pxaTryAccess(soc, pa, 4, false, &v);
}

TEST_F(PxaSerialSoc, EachRevisionHasItsPorts)
{
    const struct {
        uint32_t base;
        bool rev[3];
    } table[] = {
        {PXA_FFUART_BASE, {true, true, true}},  {PXA_BTUART_BASE, {true, true, true}},
        {PXA_STUART_BASE, {true, true, true}},  {PXA_HWUART_BASE, {true, true, false}},
        {PXA_SSP1_BASE, {true, true, true}},    {PXA_NSSP_BASE, {true, true, false}},
        {PXA_SSP2_BASE, {false, false, true}},  {PXA_SSP3_BASE, {false, false, true}},
        {PXA_I2C_BASE, {true, true, true}},     {PXA_I2S_BASE, {true, true, true}},
    };
    for (uint8_t rev : {0, 1, 2}) {
        SocPeriphs seen = {};
        nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) { seen = *sp; };
        SoC* soc = pxaBoot(rev);
        for (const auto& u : table)
            EXPECT_EQ(present(soc, u.base), u.rev[rev]) << std::hex << u.base << " rev " << int(rev);
        // On the PXA27x the keypad controller sits where the PXA26x has ASSP.
        if (rev != 2) {
            EXPECT_EQ(present(soc, PXA_ASSP_BASE + 0x08), rev == 1) << "ASSP rev " << int(rev);
        }
        EXPECT_EQ(soc->ssp[2] != nullptr, rev != 0);
        EXPECT_EQ(seen.ssp, soc->ssp[0]);
        EXPECT_EQ(seen.i2c, soc->i2c);
        EXPECT_EQ(seen.i2s, soc->i2s);
        EXPECT_TRUE(seen.ssp && seen.i2c && seen.i2s);
    }
}

void sink(uint_fast16_t chr, void* ud)
{
    static_cast<std::string*>(ud)->push_back(char(chr));
}

// With data queued in every port before the guest starts, the board's hook
// (after the units' steps of its turn) notes the turns on which something
// moved: SSPs and UARTs every 256 turns, I2S every 2048.
TEST_F(PxaSerialSoc, RunLoopPeriods)
{
    for (uint8_t rev : {0, 1, 2}) {
        SCOPED_TRACE("rev " + std::to_string(rev));
        SoC* soc = pxaBoot(rev, "pxa_count");
        static const std::vector<uint32_t> PORTS[3] = {
            {PXA_SSP1_BASE, PXA_NSSP_BASE},
            {PXA_SSP1_BASE, PXA_NSSP_BASE, PXA_ASSP_BASE},
            {PXA_SSP1_BASE, PXA_SSP2_BASE, PXA_SSP3_BASE},
        };
        const std::vector<uint32_t>& ports = PORTS[rev];
        for (uint32_t base : ports)
            for (uint32_t w : {1, 2, 3})
                pxaWrite(soc, base + 0x10, w);
        std::string sent;
        socUartSetFuncs(soc->btUart, nullptr, sink, &sent);
        pxaWrite(soc, PXA_BTUART_BASE, 'a');
        pxaWrite(soc, PXA_BTUART_BASE, 'b');

        // Per port, the turns on which its transmit level fell.
        std::vector<std::vector<uint32_t>> sspTurns(ports.size());
        std::vector<uint32_t> i2sTurns, uartTurns;
        std::vector<uint32_t> lastSsp(ports.size(), 3);
        uint32_t lastI2s = 0;
        size_t lastSent = 0;
        pxaRunUntil(soc, 5000, [&](uint32_t n) {
            for (size_t i = 0; i < ports.size(); i++) {
                const uint32_t level = pxaRead(soc, ports[i] + 0x08) >> 8 & 0xF;
                if (level != lastSsp[i])
                    sspTurns[i].push_back(n);
                lastSsp[i] = level;
            }
            const uint32_t rx = pxaRead(soc, PXA_I2S_BASE + 0x0C) >> 12 & 0xF;
            if (rx != lastI2s)
                i2sTurns.push_back(n);
            lastI2s = rx;
            if (sent.size() != lastSent)
                uartTurns.push_back(n);
            lastSent = sent.size();
            return n == 4200;
        });
        for (const auto& turns : sspTurns)
            EXPECT_EQ(turns, (std::vector<uint32_t>{256, 512, 768}));
        EXPECT_EQ(i2sTurns, (std::vector<uint32_t>{2048, 4096}));
        EXPECT_EQ(uartTurns, (std::vector<uint32_t>{256, 512}));
        EXPECT_EQ(sent, "ab");
    }
}

}  // namespace
