// OMAP pulse-width light. The guest sets the level and the clock enable;
// no light is drawn, so the registers are plain storage.
#include "omap_PWL.h"

#include "omap_Access.h"
#include "util.h"

namespace reg {
constexpr uint32_t PWL_LEVEL = 0x00;
constexpr uint32_t PWL_CTRL = 0x04;
}  // namespace reg

static constexpr uint8_t CTRL_CLK_EN = 1u << 0;

struct OmapPwl {
    uint8_t level;
    uint8_t ctrl;
};

static bool omapPwlPrvReg(OmapPwl* pwl, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::PWL_LEVEL: omapRegPlain(pwl->level, 0xFF, write, v); return true;
    case reg::PWL_CTRL: omapRegPlain(pwl->ctrl, CTRL_CLK_EN, write, v); return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<OmapPwl> kBlock = {"omapPwlPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                 OMAP_PWL_SIZE - 1, omapPwlPrvReg};

OmapPwl* omapPwlInit(ArmMem* physMem)
{
    OmapPwl* pwl = unitAlloc<OmapPwl>("cannot alloc PWL");
    unitRegionAdd(physMem, OMAP_PWL_BASE, OMAP_PWL_SIZE, omapRegBlockAccessF<OmapPwl, kBlock>, pwl,
                  "cannot add PWL to MEM\n");
    return pwl;
}
