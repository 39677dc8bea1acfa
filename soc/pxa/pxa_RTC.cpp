// PXA real-time clock. RCNR counts emulated seconds from 0 at every start;
// the host clock is never read. A new second (or a counter value changed by
// the guest, noticed at the next update) sets HZ when HZE is on and AL when
// ALE is on and the counter equals RTAR; the status bits hold lines 30 and 31
// up until the guest clears them. The trim register is kept but does not
// change the rate; its bit 31 locks it.
#include "pxa_RTC.h"

#include "pxa_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t RCNR = 0x00;
constexpr uint32_t RTAR = 0x04;
constexpr uint32_t RTSR = 0x08;
constexpr uint32_t RTTR = 0x0C;
}  // namespace reg

static constexpr uint8_t RTSR_AL = 0x01;
static constexpr uint8_t RTSR_HZ = 0x02;
static constexpr uint8_t RTSR_ALE = 0x04;
static constexpr uint8_t RTSR_HZE = 0x08;
static constexpr uint8_t RTSR_W1C = RTSR_AL | RTSR_HZ;
static constexpr uint32_t RTTR_LCK = 0x80000000;
static constexpr uint32_t RTTR_RESET = 0x7FFF;

struct PxaRtc {
    SocIc* ic;
    uint32_t lastSeenTime;
    uint32_t RCNR;
    uint32_t RTAR;
    uint32_t RTTR;
    uint8_t RTSR;
};

static void pxaRtcPrvUpdate(PxaRtc* rtc)
{
    if (rtc->RCNR != rtc->lastSeenTime) {
        if ((rtc->RTSR & RTSR_ALE) && rtc->RCNR == rtc->RTAR)
            rtc->RTSR |= RTSR_AL;
        if (rtc->RTSR & RTSR_HZE)
            rtc->RTSR |= RTSR_HZ;
        rtc->lastSeenTime = rtc->RCNR;
    }
    socIcInt(rtc->ic, PXA_I_RTC_ALM, rtc->RTSR & RTSR_AL);
    socIcInt(rtc->ic, PXA_I_RTC_HZ, rtc->RTSR & RTSR_HZ);
}

static uint32_t pxaRtcPrvRegRead(const PxaRtc* rtc, uint32_t off)
{
    switch (off) {
    case reg::RCNR: return rtc->RCNR;
    case reg::RTAR: return rtc->RTAR;
    case reg::RTSR: return rtc->RTSR;
    case reg::RTTR: return rtc->RTTR;
    default: return 0;
    }
}

static void pxaRtcPrvRegWrite(PxaRtc* rtc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::RCNR: rtc->RCNR = v; break;
    case reg::RTAR:
        rtc->RTAR = v;
        pxaRtcPrvUpdate(rtc);
        break;
    case reg::RTSR:
        rtc->RTSR = uint8_t((rtc->RTSR & RTSR_W1C & ~v) | (v & ~uint32_t(RTSR_W1C) & 0xFF));
        pxaRtcPrvUpdate(rtc);
        break;
    case reg::RTTR:
        if (!(rtc->RTTR & RTTR_LCK))
            rtc->RTTR = v;
        break;
    }
}

static bool pxaRtcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaRtc* rtc = static_cast<PxaRtc*>(userData);
    if (size != 4)
        return unitBadAccess("pxaRtcPrvMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_RTC_BASE) & ~3u;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        pxaRtcPrvRegWrite(rtc, off, v);
    } else {
        v = pxaRtcPrvRegRead(rtc, off);
        memcpy(buf, &v, 4);
    }
    return true;
}

PxaRtc* pxaRtcInit(ArmMem* physMem, SocIc* ic)
{
    PxaRtc* rtc = unitAlloc<PxaRtc>("cannot alloc RTC");
    rtc->ic = ic;
    rtc->RTTR = RTTR_RESET;
    unitRegionAdd(physMem, PXA_RTC_BASE, PXA_RTC_SIZE, pxaRtcPrvMemAccessF, rtc, "cannot add RTC to MEM\n");
    return rtc;
}

void pxaRtcUpdate(PxaRtc* rtc)
{
    rtc->RCNR++;
    pxaRtcPrvUpdate(rtc);
}
