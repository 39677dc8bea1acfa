// PXA OS timer. OSCR counts up by one per tick; when it equals an enabled
// match register, that register's status bit in OSSR is set and holds its
// interrupt line (26 + i) up until the guest writes 1 to clear it. A match
// with its enable clear leaves nothing behind. The watchdog (OWER bit 0) is
// not modelled: enabling it is refused, so a guest that arms it stops there.
// The PXA27x's extra timers 4-11 are not modelled either; their registers
// read 0 and ignore writes.
#include "pxa_TIMR.h"

#include "pxa_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t OSMR0 = 0x00;  // OSMR0-OSMR3 up to 0x0C
constexpr uint32_t OSMR3 = 0x0C;
constexpr uint32_t OSCR = 0x10;
constexpr uint32_t OSSR = 0x14;
constexpr uint32_t OWER = 0x18;
constexpr uint32_t OIER = 0x1C;
}  // namespace reg

static constexpr uint32_t OWER_WME = 0x01;
static constexpr unsigned NUM_MATCH = 4;

struct PxaTimr {
    SocIc* ic;
    uint32_t OSMR[NUM_MATCH];
    uint32_t OSCR;
    uint8_t OIER;
    uint8_t OWER;
    uint8_t OSSR;
    // Ticks until the first count that equals an enabled match register,
    // modulo 2^32 (0 stands for 2^32: a full turn of the counter), so that a
    // tick that cannot match is one increment and one countdown.
    uint32_t untilMatch;
};

static void pxaTimrPrvCountDistance(PxaTimr* timr)
{
    uint32_t nearest = 0xFFFFFFFF;  // the distance less one: 2^32 - 1 at most
    for (unsigned i = 0; i < NUM_MATCH; i++) {
        const uint32_t distance = timr->OSMR[i] - timr->OSCR;  // 0: a full turn away
        if ((timr->OIER >> i & 1) && distance - 1 < nearest)
            nearest = distance - 1;
    }
    timr->untilMatch = nearest + 1;
}

// Sets the status bit of every enabled register that equals the count.
static void pxaTimrPrvMatch(PxaTimr* timr)
{
    for (unsigned i = 0; i < NUM_MATCH; i++)
        if (timr->OSCR == timr->OSMR[i] && (timr->OIER >> i & 1))
            timr->OSSR |= 1u << i;
    pxaTimrPrvCountDistance(timr);
}

static void pxaTimrPrvDriveLines(PxaTimr* timr)
{
    for (unsigned i = 0; i < NUM_MATCH; i++)
        socIcInt(timr->ic, PXA_I_TIMR0 + i, timr->OSSR >> i & 1);
}

static void pxaTimrPrvUpdate(PxaTimr* timr)
{
    pxaTimrPrvMatch(timr);
    pxaTimrPrvDriveLines(timr);
}

static uint32_t pxaTimrPrvRegRead(const PxaTimr* timr, uint32_t off)
{
    switch (off) {
    case reg::OSMR0 ... reg::OSMR3: return timr->OSMR[off / 4];
    case reg::OSCR: return timr->OSCR;
    case reg::OSSR: return timr->OSSR;
    case reg::OWER: return timr->OWER;
    case reg::OIER: return timr->OIER;
    default: return 0;
    }
}

static bool pxaTimrPrvRegWrite(PxaTimr* timr, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::OSMR0 ... reg::OSMR3: timr->OSMR[off / 4] = v; break;
    case reg::OSCR:
        timr->OSCR = v;
        pxaTimrPrvCountDistance(timr);
        return true;
    case reg::OSSR: timr->OSSR &= ~v; break;
    case reg::OWER:
        if (v & OWER_WME)
            return false;
        timr->OWER = uint8_t(v);
        return true;
    case reg::OIER: timr->OIER = uint8_t(v); break;
    default: return true;
    }
    pxaTimrPrvUpdate(timr);
    return true;
}

static bool pxaTimrPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaTimr* timr = static_cast<PxaTimr*>(userData);
    if (size != 4)
        return unitBadAccess("pxaTimrPrvMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_TIMR_BASE) & ~3u;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return pxaTimrPrvRegWrite(timr, off, v);
    }
    v = pxaTimrPrvRegRead(timr, off);
    memcpy(buf, &v, 4);
    return true;
}

PxaTimr* pxaTimrInit(ArmMem* physMem, SocIc* ic)
{
    PxaTimr* timr = unitAlloc<PxaTimr>("cannot alloc OSTIMER");
    timr->ic = ic;
    unitRegionAdd(physMem, PXA_TIMR_BASE, PXA_TIMR_SIZE, pxaTimrPrvMemAccessF, timr, "cannot add OSTIMER to MEM\n");
    return timr;
}

// The lines already show OSSR (every other change drives them), so a tick
// needs to drive them only when a match set a new status bit.
void pxaTimrTick(PxaTimr* timr)
{
    timr->OSCR++;
    if (--timr->untilMatch)
        return;
    const uint8_t old = timr->OSSR;
    pxaTimrPrvMatch(timr);
    if (timr->OSSR != old)
        pxaTimrPrvDriveLines(timr);
}
