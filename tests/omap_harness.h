// The OMAP SoC on the null board for the tests: a rig that boots a guest
// image as the ROM, runs the real loop and reaches the registers over the
// bus, and the interrupt state the tests look at.
#pragma once

#include "CPU.h"
#include "RAM.h"
#include "soc_harness.h"
#include "socOMAP.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr uint32_t MAILBOX = RAM_BASE;

inline constexpr uint32_t IC1 = 0xFFFECB00;
inline constexpr uint32_t IC2 = 0xFFFE0000;
inline constexpr uint32_t IC_ITR = 0x00, IC_MIR = 0x04, IC_SIR_IRQ = 0x10, IC_SIR_FIQ = 0x14, IC_ILR0 = 0x1C,
                          IC_ISR = 0x9C;

// The RGB565 colour the LCD controller makes of a palette entry with 4-bit
// red, green and blue.
constexpr uint16_t omapLcdColour(unsigned r, unsigned g, unsigned b)
{
    constexpr uint8_t to5[16] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31};
    constexpr uint8_t to6[16] = {0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63};
    return uint16_t(to5[r] << 11 | to6[g] << 5 | to5[b]);
}

struct OmapRig {
    SoC* soc;

    explicit OmapRig(const std::string& guest = "") : soc(harnessBoot(0, guest)) {}

    uint32_t rd(uint32_t pa, uint8_t size = 4) { return harnessRead(soc->mem, pa, size); }
    void wr(uint32_t pa, uint32_t v, uint8_t size = 4) { harnessWrite(soc->mem, pa, v, size); }
    bool tryAccess(uint32_t pa, uint8_t size, bool write, uint32_t* v)
    {
        return harnessTryAccess(soc->mem, pa, size, write, v);
    }
    uint32_t& ramWord(uint32_t pa) { return soc->ram->buf[(pa - RAM_BASE) / 4]; }
    uint32_t mailbox(unsigned word) { return soc->ram->buf[word]; }

    // `boardMask`: the board's hook has work only on turns with these bits
    // clear, and stop sees only those.
    uint32_t runUntil(uint32_t maxTurns, const std::function<bool(uint32_t)>& stop, uint32_t boardMask = 0)
    {
        return harnessRunUntil(soc, maxTurns, stop, boardMask);
    }
    uint32_t runGuest(uint32_t maxTurns, uint32_t boardMask = 0)
    {
        return runUntil(
            maxTurns, [&](uint32_t) { return mailbox(0) == MAILBOX_DONE; }, boardMask);
    }

    // A level's pending bits, as its ITR reads them (a read is harmless: only
    // SIR reads acknowledge).
    uint32_t itr1() { return rd(IC1 + IC_ITR); }
    uint32_t itr2() { return rd(IC2 + IC_ITR); }
    // The CPU's IRQ and FIQ inputs: raises less lowers.
    int irqs() const { return soc->cpu->waitingIrqs; }
    int fiqs() const { return soc->cpu->waitingFiqs; }
};
