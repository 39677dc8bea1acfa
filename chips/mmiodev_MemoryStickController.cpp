// Memory Stick host controller of the Sony TG50: enough 16-bit registers for
// the ROM's driver to probe and configure the controller. No stick is ever
// inserted, so both reply words read 0. Every access is traced on stderr.
#include "mmiodev_MemoryStickController.h"

#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t REG_0 = 0x000;
constexpr uint32_t SYSTEM = 0x008;
constexpr uint32_t REG_40 = 0x040;
constexpr uint32_t REG_50 = 0x050;
constexpr uint32_t REG_180 = 0x180;  // write 1 to clear
constexpr uint32_t REG_188 = 0x188;  // write 1 to clear
constexpr uint32_t REG_2C0 = 0x2C0;
constexpr uint32_t REG_2D0 = 0x2D0;
constexpr uint32_t REG_2E0 = 0x2E0;
constexpr uint32_t REG_2F0 = 0x2F0;  // 16-bit register; a 32-bit read is the low reply word
constexpr uint32_t REPLY_HI = 0x2F8; // 32-bit reads only
}  // namespace reg

// None of these bits fall in SYSTEM_FIXED, so the fixed bits start at 0 and writes keep them
// there.
static constexpr uint16_t SYSTEM_RESET = 0x4455;
// This mask and SYSTEM_FIXED are complements and must stay so: together they cover all 16 bits
// without overlap.
static constexpr uint16_t SYSTEM_WRITABLE = 0x75FF;
static constexpr uint16_t SYSTEM_FIXED = 0x8A00;

struct MemoryStickController {
    uint32_t base;
    uint16_t systemReg, reg_0, reg_40, reg_50, reg_2c0, reg_2d0, reg_2e0, reg_2f0, reg_188, reg_180;
    // Kept apart from reg_2f0, so a 16-bit write to offset 0x2F0 does not change what a 32-bit
    // read there returns.
    uint32_t reply_lo_2f0, reply_hi_2f8;
};

// Matches exact offsets only. Null means no 16-bit register, which includes REPLY_HI and the upper
// half of any register.
static uint16_t* msCtrlrPrvReg16(MemoryStickController* msc, uint32_t off)
{
    switch (off) {
    case reg::REG_0: return &msc->reg_0;
    case reg::SYSTEM: return &msc->systemReg;
    case reg::REG_40: return &msc->reg_40;
    case reg::REG_50: return &msc->reg_50;
    case reg::REG_180: return &msc->reg_180;
    case reg::REG_188: return &msc->reg_188;
    case reg::REG_2C0: return &msc->reg_2c0;
    case reg::REG_2D0: return &msc->reg_2d0;
    case reg::REG_2E0: return &msc->reg_2e0;
    case reg::REG_2F0: return &msc->reg_2f0;
    default: return nullptr;
    }
}

// Gives the value to store; `old` matters only where some bits survive a write.
static uint16_t msCtrlrPrvWriteValue(uint32_t off, uint16_t old, uint16_t v)
{
    switch (off) {
    // Writing 0xFFFF after reset stores 0x75FF.
    case reg::SYSTEM: return (v & SYSTEM_WRITABLE) | (old & SYSTEM_FIXED);
    case reg::REG_180:
    // With 0x0005 held, writing 0x0004 leaves 0x0001; writing 0 changes nothing.
    case reg::REG_188: return old & ~v;
    // Bit 0 always reads back as 0: writing 0x0003 stores 0x0002.
    case reg::REG_2D0: return v & ~1u;
    default: return v;
    }
}

static bool msCtrlrPrvAccess16(MemoryStickController* msc, uint32_t off, bool write, void* buf)
{
    const char rw = write ? 'W' : 'R';
    uint16_t* r = msCtrlrPrvReg16(msc, off);
    if (!r) {
        fprintf(stderr, "unknown reg 0x%08x\n", off);
        fprintf(stderr, "MSC %c [%04x] FAILED\n", rw, off);
        return false;
    }
    uint16_t v;
    if (write) {
        memcpy(&v, buf, 2);
        *r = msCtrlrPrvWriteValue(off, *r, v);
    } else {
        v = *r;
        memcpy(buf, &v, 2);
    }
    // For a write this shows the guest's value, not the stored one, which the masks may have
    // changed.
    fprintf(stderr, "MSC %c [%04x] == 0x%04x\n", rw, off, v);
    return true;
}

static bool msCtrlrPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    MemoryStickController* msc = static_cast<MemoryStickController*>(userData);
    const uint32_t off = pa - msc->base;
    if (size == 2)
        return msCtrlrPrvAccess16(msc, off, write, buf);
    // The two reply words are the only 32-bit accesses accepted; a 32-bit write, even to them, is
    // a bad access.
    if (size == 4 && !write && (off == reg::REG_2F0 || off == reg::REPLY_HI)) {
        const uint32_t v = off == reg::REG_2F0 ? msc->reply_lo_2f0 : msc->reply_hi_2f8;
        memcpy(buf, &v, 4);
        fprintf(stderr, "MSC %c [%04x] == 0x%08x\n", 'R', off, v);
        return true;
    }
    return unitBadAccess("msCtrlrPrvMemAccessF", write, size, off);
}

MemoryStickController* msCtrlrInit(ArmMem* physMem, uint32_t baseAddr)
{
    MemoryStickController* msc = unitAlloc<MemoryStickController>("cannot alloc MSC");
    msc->base = baseAddr;
    msc->systemReg = SYSTEM_RESET;
    // Registered last, since the handler needs `base` to turn an address into an offset.
    unitRegionAdd(physMem, baseAddr, MS_CONTROLLER_SIZE, msCtrlrPrvMemAccessF, msc, "cannot add MSC to MEM\n");
    return msc;
}
