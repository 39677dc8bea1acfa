// OMAP pulse-width tone generator. No sound reaches the host, so the
// frequency, volume and control registers are plain storage.
#include "omap_PWT.h"

#include "omap_Access.h"
#include "util.h"

namespace reg {
constexpr uint32_t FRC = 0x00;  // frequency
constexpr uint32_t VCR = 0x04;  // volume
constexpr uint32_t GCR = 0x08;  // control
}  // namespace reg

// The masks limit what a write can leave behind: 0xFF written to the three registers in turn reads
// back as 0x3F, 0x7F and 0x03.
static constexpr uint8_t FRC_MASK = 0x3F;
static constexpr uint8_t VCR_MASK = 0x7F;
static constexpr uint8_t GCR_MASK = 0x03;

struct OmapPwt {
    uint8_t freq;
    uint8_t vol;
    uint8_t ctrl;
};

static bool omapPwtPrvReg(OmapPwt* pwt, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::FRC: omapRegPlain(pwt->freq, FRC_MASK, write, v); return true;
    case reg::VCR: omapRegPlain(pwt->vol, VCR_MASK, write, v); return true;
    case reg::GCR: omapRegPlain(pwt->ctrl, GCR_MASK, write, v); return true;
    default: return false;
    }
}

// The offset mask is written out because the block's size, 12, is not a power of two.
// OMAP_PWT_SIZE - 1 would be 0x0B, which lacks bit 2, and the volume register at 0x04 would fall
// onto the frequency register at 0x00.
static constexpr OmapRegBlock<OmapPwt> kBlock = {"omapPwtPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4, 0x0F,
                                                 omapPwtPrvReg};

OmapPwt* omapPwtInit(ArmMem* physMem)
{
    OmapPwt* pwt = unitAlloc<OmapPwt>("cannot alloc PWT");
    unitRegionAdd(physMem, OMAP_PWT_BASE, OMAP_PWT_SIZE, omapRegBlockAccessF<OmapPwt, kBlock>, pwt,
                  "cannot add PWT to MEM\n");
    return pwt;
}
