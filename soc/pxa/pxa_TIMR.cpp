// PXA OS timer. OSCR counts up by one per tick; when it equals an enabled
// match register, that register's status bit in OSSR is set and holds its
// interrupt line (26 + i) up until the guest writes 1 to clear it. A match
// with its enable clear leaves nothing behind. The watchdog (OWER bit 0) is
// not modelled: enabling it is refused, so a guest that arms it stops there.
// The PXA27x's extra timers 4-11 are not modelled either; their registers
// read 0 and ignore writes.
//
// The counter ticks on the turns that are multiples of 8, before their
// instruction. It is not ticked turn by turn: it is the count at a known turn
// plus the ticks since, and the only thing a tick can change besides the
// count, a match, is an event at a known turn that the run loop keeps as the
// end of its stretch of CPU-only turns. Every access brings the count up to
// date first, so reads in the middle of a stretch see the exact count; every
// write that can move the match (OSMR, OIER, OSCR, OSSR) schedules the event
// again and cuts the stretch short when the event comes before its end. So
// status bits and lines change at the very turns a turn-by-turn tick would
// have changed them.
#include "pxa_TIMR.h"

#include "pxa_IC.h"
#include "util.h"

#include <algorithm>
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
// The ticks fall on the turns with these bits clear.
static constexpr uint32_t TICK_TURNS = 0x7;
static constexpr unsigned TICK_SHIFT = 3;
static_assert(TICK_TURNS + 1 == 1u << TICK_SHIFT);
// An event comes at most this many ticks ahead even without a match in
// reach (it only brings the count up to date then), so that the turns since
// the known count never outgrow the 32-bit turn counter.
static constexpr uint32_t MAX_TICKS_AHEAD = 1u << 27;

struct PxaTimr {
    SocIc* ic;
    const SocClock* clock;
    uint32_t OSMR[NUM_MATCH];
    // OSCR at the turn `countTurn`, that turn's tick included.
    uint32_t count;
    uint32_t countTurn;
    uint32_t eventTurn;
    uint8_t OIER;
    uint8_t OWER;
    uint8_t OSSR;
};

// The ticks on the turns after `from` up to `to` included; the turn counter
// wraps at a multiple of 8, so the tick numbers wrap with it.
static uint32_t pxaTimrPrvTicksBetween(uint32_t from, uint32_t to)
{
    return ((to >> TICK_SHIFT) - (from >> TICK_SHIFT)) & (0xFFFFFFFFu >> TICK_SHIFT);
}

static uint32_t pxaTimrPrvCount(const PxaTimr* timr)
{
    return timr->count + pxaTimrPrvTicksBetween(timr->countTurn, socClockNow(timr->clock));
}

static void pxaTimrPrvCountAt(PxaTimr* timr, uint32_t turn, uint32_t count)
{
    timr->count = count;
    timr->countTurn = turn;
}

static void pxaTimrPrvBringUpToDate(PxaTimr* timr)
{
    pxaTimrPrvCountAt(timr, socClockNow(timr->clock), pxaTimrPrvCount(timr));
}

// With the count up to date (countTurn is the current turn), the event goes
// to the first tick after the current turn that brings the count to an
// enabled match register (a register equal to the count now is a full turn
// of the counter away). In the middle of a stretch it cuts the stretch short
// if it is nearer than its end.
static void pxaTimrPrvSchedule(PxaTimr* timr)
{
    uint32_t nearest = 0xFFFFFFFF;  // ticks to the nearest match, less one
    for (unsigned i = 0; i < NUM_MATCH; i++)
        if (timr->OIER >> i & 1)
            nearest = std::min(nearest, timr->OSMR[i] - timr->count - 1);
    const uint32_t ahead = std::min(nearest, MAX_TICKS_AHEAD - 1);
    const uint32_t now = timr->countTurn;
    timr->eventTurn = (now | TICK_TURNS) + 1 + (ahead << TICK_SHIFT);
    socClockEventIn(timr->clock, timr->eventTurn - now);
}

// Sets the status bit of every enabled register that equals the count.
static void pxaTimrPrvMatch(PxaTimr* timr)
{
    for (unsigned i = 0; i < NUM_MATCH; i++)
        if (timr->count == timr->OSMR[i] && (timr->OIER >> i & 1))
            timr->OSSR |= 1u << i;
}

static void pxaTimrPrvDriveLines(PxaTimr* timr)
{
    for (unsigned i = 0; i < NUM_MATCH; i++)
        socIcInt(timr->ic, PXA_I_TIMR0 + i, timr->OSSR >> i & 1);
}

// The lines already show OSSR (every write drives them), so a count needs
// to drive them only when a match set a new status bit.
static void pxaTimrPrvCounted(PxaTimr* timr)
{
    const uint8_t old = timr->OSSR;
    pxaTimrPrvMatch(timr);
    if (timr->OSSR != old)
        pxaTimrPrvDriveLines(timr);
    pxaTimrPrvSchedule(timr);
}

static uint32_t pxaTimrPrvRegRead(const PxaTimr* timr, uint32_t off)
{
    switch (off) {
    case reg::OSMR0 ... reg::OSMR3: return timr->OSMR[off / 4];
    case reg::OSCR: return pxaTimrPrvCount(timr);
    case reg::OSSR: return timr->OSSR;
    case reg::OWER: return timr->OWER;
    case reg::OIER: return timr->OIER;
    default: return 0;
    }
}

// A counter write compares nothing; the other writes compare at once.
static bool pxaTimrPrvRegWrite(PxaTimr* timr, uint32_t off, uint32_t v)
{
    pxaTimrPrvBringUpToDate(timr);
    switch (off) {
    case reg::OSMR0 ... reg::OSMR3: timr->OSMR[off / 4] = v; break;
    case reg::OSCR:
        timr->count = v;
        pxaTimrPrvSchedule(timr);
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
    pxaTimrPrvMatch(timr);
    pxaTimrPrvDriveLines(timr);
    pxaTimrPrvSchedule(timr);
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

PxaTimr* pxaTimrInit(ArmMem* physMem, SocIc* ic, const SocClock* clock)
{
    PxaTimr* timr = unitAlloc<PxaTimr>("cannot alloc OSTIMER");
    timr->ic = ic;
    timr->clock = clock;
    pxaTimrPrvCountAt(timr, socClockNow(clock), 0);
    pxaTimrPrvSchedule(timr);
    unitRegionAdd(physMem, PXA_TIMR_BASE, PXA_TIMR_SIZE, pxaTimrPrvMemAccessF, timr, "cannot add OSTIMER to MEM\n");
    return timr;
}

uint32_t pxaTimrEventTurn(const PxaTimr* timr)
{
    return timr->eventTurn;
}

void pxaTimrEvent(PxaTimr* timr)
{
    pxaTimrPrvBringUpToDate(timr);
    pxaTimrPrvCounted(timr);
}

void pxaTimrRestartTurns(PxaTimr* timr, uint32_t turn)
{
    pxaTimrPrvCountAt(timr, turn, pxaTimrPrvCount(timr));
    pxaTimrPrvSchedule(timr);
}

void pxaTimrTick(PxaTimr* timr)
{
    pxaTimrPrvBringUpToDate(timr);
    timr->count++;
    pxaTimrPrvCounted(timr);
}
