// The serial units in the assembled SoC: which ports each revision has, what
// the board is handed, and the turns on which the run loop moves their data.
#include "pxa_I2C.h"
#include "pxa_I2S.h"
#include "pxa_SSP.h"
#include "pxa_UART.h"
#include "pxa_IC.h"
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

// The host's side of a port: one character.
uint_fast16_t hostChar(void* ud)
{
    bool* sent = static_cast<bool*>(ud);
    if (*sent)
        return UART_CHAR_NONE;
    *sent = true;
    return 'k';
}

// pxa_idle_units gives idle units work in the middle of long CPU-only
// stretches; at turn 65536 the board's hook (after the units' steps of that
// turn) connects STUART's host side, which has a character waiting. Every
// board mask gives the turn-by-turn schedule's mailbox (board mask 0), and
// each effect comes at its unit's first step after the access: within 64
// polling rounds of four instructions (SSP: 128, BSY falls a step after the
// word went).
TEST_F(PxaSerialSoc, IdleUnitsGivenWorkMidStretchActAtTheirNextStep)
{
    const auto run = [](uint32_t mask) {
        SoC* soc = pxaBoot(0, "pxa_idle_units");
        bool sent = false;
        EXPECT_NE(pxaRunUntil(
                      soc, 1u << 20,
                      [&](uint32_t n) {
                          if (n == 0x10000)
                              socUartSetFuncs(soc->stUart, hostChar, nullptr, &sent);
                          return pxaMailbox(soc, 0) == MAILBOX_DONE;
                      },
                      mask),
                  0u);
        std::vector<uint32_t> words;
        for (unsigned w = 1; w <= 12; w++)
            words.push_back(pxaMailbox(soc, w));
        return words;
    };
    const std::vector<uint32_t> turnByTurn = run(0);
    for (uint32_t mask : {0xFFu, 0x7FFu, 0xFFFFu}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        EXPECT_EQ(run(mask), turnByTurn);
    }
    const uint32_t ffuart = 1u << PXA_I_FFUART, stuart = 1u << PXA_I_STUART;
    const auto& w = turnByTurn;
    EXPECT_LE(w[0], 64u) << "FFUART's character";
    EXPECT_EQ(w[1] & ffuart, ffuart) << "the transmit interrupt enabled";
    EXPECT_EQ(w[2] & ffuart, 0u) << "the holding register filled";
    EXPECT_LE(w[3], 64u) << "TDRQ again";
    EXPECT_LE(w[4], 64u) << "the last character";
    EXPECT_LE(w[5], 128u) << "SSP1";
    EXPECT_LE(w[6], 64u) << "the DMA channel";
    EXPECT_EQ(w[8] & stuart, stuart);
    EXPECT_EQ(w[9], uint32_t('k'));
    EXPECT_EQ(w[10] & stuart, stuart) << "the read leaves the line to the next step";
    EXPECT_LE(w[11], 64u) << "STUART's line falls";
}

}  // namespace
