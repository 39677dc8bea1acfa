/*
 * Forwards each call to the shared SoC harness, handing it the SoC's bus for register accesses;
 * the mailbox is instead read straight from RAM by word index, so polling it every turn performs
 * no bus access.
 */
#include "pxa_harness.h"

#include "RAM.h"

SoC* pxaBoot(uint8_t rev, const std::string& guest)
{
    return harnessBoot(rev, guest);
}

uint32_t pxaRunUntil(SoC* soc, uint32_t maxTurns, const std::function<bool(uint32_t)>& stop, uint32_t boardMask)
{
    return harnessRunUntil(soc, maxTurns, stop, boardMask);
}

uint32_t pxaMailbox(SoC* soc, unsigned word)
{
    return soc->ram->buf[word];
}

uint32_t pxaRunGuest(SoC* soc, uint32_t maxTurns, uint32_t boardMask)
{
    return pxaRunUntil(
        soc, maxTurns, [&](uint32_t) { return pxaMailbox(soc, 0) == MAILBOX_DONE; }, boardMask);
}

bool pxaTryAccess(SoC* soc, uint32_t pa, uint8_t size, bool write, void* buf)
{
    return harnessTryAccess(soc->mem, pa, size, write, buf);
}

uint32_t pxaRead(SoC* soc, uint32_t pa)
{
    return harnessRead(soc->mem, pa);
}

void pxaWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    harnessWrite(soc->mem, pa, v);
}
