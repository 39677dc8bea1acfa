// S3C24xx memory controller. A register file stored under its field masks;
// the emulated memories have no timing, so nothing here acts on them.
#include "s3c24xx_MemCtrl.h"

#include "util.h"


namespace reg {
constexpr uint32_t BWSCON = 0x00;
constexpr uint32_t BANKCON0 = 0x04;  // BANKCON0-7
constexpr uint32_t BANKCON7 = 0x20;
constexpr uint32_t REFRESH = 0x24;
constexpr uint32_t BANKSIZE = 0x28;
constexpr uint32_t MRSRB6 = 0x2C;
constexpr uint32_t MRSRB7 = 0x30;
}  // namespace reg

static constexpr unsigned NUM_BANKS = 8;

// Each field holds its register's value after the write mask, so a read returns it with no further
// masking. Narrow fields rely on this: banksize keeps 8 bits and msrb 10.
struct S3C24xxMemCtrl {
    uint32_t bwscon;
    uint32_t bankcon[NUM_BANKS];
    uint32_t refresh;
    uint16_t msrb[2];
    uint8_t banksize;
};

// Bits outside a register's mask are dropped silently and the write still succeeds; only an
// unknown offset returns false.
static bool s3c24xxMemCtrlPrvRegWrite(S3C24xxMemCtrl* mc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::BWSCON: mc->bwscon = v & 0xFFFFFFF6; return true;  // bank 0's width comes from pins
    // The range spans eight consecutive words, so offset 0x20 gives (0x20 - 0x04) / 4 = 7, the
    // last element of bankcon.
    case reg::BANKCON0 ... reg::BANKCON7: mc->bankcon[(off - reg::BANKCON0) / 4] = v & 0x1FFFF; return true;
    case reg::REFRESH: mc->refresh = v & 0xFC07FF; return true;
    // Bits 3 and 6 are dropped: writing 0xFF reads back as 0xB7.
    case reg::BANKSIZE: mc->banksize = uint8_t(v & 0xB7); return true;
    case reg::MRSRB6: mc->msrb[0] = uint16_t(v & 0x3FF); return true;
    case reg::MRSRB7: mc->msrb[1] = uint16_t(v & 0x3FF); return true;
    default: return false;
    }
}

static bool s3c24xxMemCtrlPrvRegRead(const S3C24xxMemCtrl* mc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::BWSCON: *v = mc->bwscon; return true;
    case reg::BANKCON0 ... reg::BANKCON7: *v = mc->bankcon[(off - reg::BANKCON0) / 4]; return true;
    case reg::REFRESH: *v = mc->refresh; return true;
    case reg::BANKSIZE: *v = mc->banksize; return true;
    case reg::MRSRB6: *v = mc->msrb[0]; return true;
    case reg::MRSRB7: *v = mc->msrb[1]; return true;
    // The cases above cover every word offset from 0x00 to 0x30, the whole 0x34-byte region, so a
    // new register needs a larger region size too.
    default: return false;
    }
}

static bool s3c24xxMemCtrlPrvClockMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    return unitWordAccess("s3c24xxMemCtrlPrvClockMgrMemAccessF", static_cast<S3C24xxMemCtrl*>(userData),
                          S3C24XX_MEM_CTRL_BASE, pa, size, write, buf, s3c24xxMemCtrlPrvRegRead,
                          s3c24xxMemCtrlPrvRegWrite);
}

S3C24xxMemCtrl* s3c24xxMemCtrlInit(ArmMem* physMem)
{
    S3C24xxMemCtrl* mc = unitAlloc<S3C24xxMemCtrl>("cannot alloc memory controller");
    for (uint32_t& b : mc->bankcon)
        b = 0x700;
    // Set directly, past the write mask, but within it, so a guest writing back what it read
    // changes nothing.
    mc->refresh = 0x00AC0000;
    unitRegionAdd(physMem, S3C24XX_MEM_CTRL_BASE, S3C24XX_MEM_CTRL_SIZE, s3c24xxMemCtrlPrvClockMgrMemAccessF, mc,
                  "cannot add MEM CTRL to MEM\n");
    return mc;
}
