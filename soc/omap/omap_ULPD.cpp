// OMAP ULPD. Four registers keep what the guest writes under their masks;
// nothing here changes a clock, raises the ULPD interrupt or has periodic
// work.
#include "omap_ULPD.h"

#include "omap_Access.h"
#include "util.h"

namespace reg {
constexpr uint32_t SETUP_ANALOG_CELL3_ULPD1_REG = 0x24;
constexpr uint32_t CLOCK_CTRL_REG = 0x30;
constexpr uint32_t SOFT_REQ_REG = 0x34;
constexpr uint32_t POWER_CTRL_REG = 0x50;
}  // namespace reg

// Each field is just wide enough for its register's mask: 0x1F and 0x0F fit a byte, so a mask
// widened past 8 bits needs a wider field too.
struct OmapUlpd {
    uint16_t SETUP_ANALOG_CELL3_ULPD1_REG;
    uint16_t CLOCK_CTRL_REG;
    uint8_t SOFT_REQ_REG;
    uint8_t POWER_CTRL_REG;
};

// One handler serves both directions, with v carrying the value in or out. A write of 0xFF to
// POWER_CTRL_REG, for example, keeps 0x0F. An offset without a register returns false and leaves v
// as it was.
static bool omapUlpdPrvReg(OmapUlpd* ulpd, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::SETUP_ANALOG_CELL3_ULPD1_REG:
        omapRegPlain(ulpd->SETUP_ANALOG_CELL3_ULPD1_REG, 0xFFFF, write, v);
        return true;
    case reg::CLOCK_CTRL_REG: omapRegPlain(ulpd->CLOCK_CTRL_REG, 0xFFFF, write, v); return true;
    case reg::SOFT_REQ_REG: omapRegPlain(ulpd->SOFT_REQ_REG, 0x1F, write, v); return true;
    case reg::POWER_CTRL_REG: omapRegPlain(ulpd->POWER_CTRL_REG, 0x0F, write, v); return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<OmapUlpd> kBlock = {"omapUlpdPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                  OMAP_ULPD_SIZE - 1, omapUlpdPrvReg};

OmapUlpd* omapUlpdInit(ArmMem* physMem, SocIc*)
{
    OmapUlpd* ulpd = unitAlloc<OmapUlpd>("cannot alloc ULPD");
    // These stores bypass the masks in omapUlpdPrvReg, so each start value must already lie within
    // its own, as 0x10 does within 0x1F.
    ulpd->SETUP_ANALOG_CELL3_ULPD1_REG = 0x03FF;
    ulpd->CLOCK_CTRL_REG = 0x0010;
    ulpd->SOFT_REQ_REG = 0x10;
    ulpd->POWER_CTRL_REG = 0x08;
    // The region holds on to ulpd, so the record must outlive the mapping.
    unitRegionAdd(physMem, OMAP_ULPD_BASE, OMAP_ULPD_SIZE, omapRegBlockAccessF<OmapUlpd, kBlock>, ulpd,
                  "cannot add ULPD to MEM\n");
    return ulpd;
}
