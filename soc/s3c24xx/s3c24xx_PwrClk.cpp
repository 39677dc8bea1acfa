// S3C24xx clock and power manager. A register file: the guest's start-up
// code programs it and reads it back, and nothing acts on what it holds.
// Emulated time is counted in instructions, so the PLLs and dividers change
// no speed, and the idle and sleep bits of CLKCON do not stop the CPU.
#include "s3c24xx_PwrClk.h"

#include "util.h"


namespace reg {
constexpr uint32_t LOCKTIME = 0x00;
constexpr uint32_t MPLLCON = 0x04;
constexpr uint32_t UPLLCON = 0x08;
constexpr uint32_t CLKCON = 0x0C;
constexpr uint32_t CLKSLOW = 0x10;
constexpr uint32_t CLKDIVN = 0x14;
constexpr uint32_t CAMDIVN = 0x18;
}  // namespace reg

static constexpr uint32_t PLLCON_MASK = 0xFF3F3;

struct S3C24xxPwrClk {
    uint32_t locktime, mpllcon, upllcon, clkcon;
    uint16_t camdivn;
    uint8_t clkslow, clkdivn;
};

static bool s3c24xxPwrClkPrvRegWrite(S3C24xxPwrClk* pc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::LOCKTIME: pc->locktime = v; return true;
    case reg::MPLLCON: pc->mpllcon = v & PLLCON_MASK; return true;
    case reg::UPLLCON: pc->upllcon = v & PLLCON_MASK; return true;
    case reg::CLKCON: pc->clkcon = v; return true;
    case reg::CLKSLOW: pc->clkslow = uint8_t(v & 0xB3); return true;
    case reg::CLKDIVN: pc->clkdivn = uint8_t(v & 0xF); return true;
    case reg::CAMDIVN: pc->camdivn = uint16_t(v & 0x131F); return true;
    default: return false;
    }
}

static bool s3c24xxPwrClkPrvRegRead(const S3C24xxPwrClk* pc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::LOCKTIME: *v = pc->locktime; return true;
    case reg::MPLLCON: *v = pc->mpllcon; return true;
    case reg::UPLLCON: *v = pc->upllcon; return true;
    case reg::CLKCON: *v = pc->clkcon; return true;
    case reg::CLKSLOW: *v = pc->clkslow; return true;
    case reg::CLKDIVN: *v = pc->clkdivn; return true;
    case reg::CAMDIVN: *v = pc->camdivn; return true;
    default: return false;
    }
}

static bool s3c24xxPwrClkPrvClockMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    return unitWordAccess("s3c24xxPwrClkPrvClockMgrMemAccessF", static_cast<S3C24xxPwrClk*>(userData),
                          S3C24XX_CLOCK_PWR_MGR_BASE, pa, size, write, buf, s3c24xxPwrClkPrvRegRead,
                          s3c24xxPwrClkPrvRegWrite);
}

S3C24xxPwrClk* s3c24xxPwrClkInit(ArmMem* physMem)
{
    S3C24xxPwrClk* pc = unitAlloc<S3C24xxPwrClk>("cannot alloc Clocks & Power manager");
    pc->locktime = 0x00FFFFFF;
    pc->mpllcon = 0x0005C080;
    pc->upllcon = 0x00028080;
    pc->clkcon = 0x00FFFFF0;
    pc->clkslow = 0x04;
    unitRegionAdd(physMem, S3C24XX_CLOCK_PWR_MGR_BASE, S3C24XX_CLOCK_PWR_MGR_SIZE, s3c24xxPwrClkPrvClockMgrMemAccessF,
                  pc, "cannot add CLKMGR to MEM\n");
    return pc;
}
