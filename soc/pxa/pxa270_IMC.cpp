// PXA27x internal-memory controller. The guest sets the SRAM banks' power
// and retention modes in IMPMCR; the SRAM is always there and always keeps
// its contents, so only the writable fields are held. The status register
// reads 0: no bank is ever in transition.
#include "pxa270_IMC.h"

#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t IMPMCR = 0x0;
constexpr uint32_t RESERVED = 0x4;  // reads 0, ignores writes
constexpr uint32_t IMPMSR = 0x8;       // read-only
}  // namespace reg

static constexpr uint32_t IMPMCR_MASK = 0x00FF0FFF;

struct PxaImc {
    uint32_t mcr;
    uint8_t impmsr;  // always 0
};

static bool pxaImcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaImc* imc = static_cast<PxaImc*>(userData);
    if (size != 4)
        return unitBadAccess("pxaImcPrvMemAccessF", write, size, pa);
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, 4);
    switch ((pa - PXA270_IMC_BASE) & ~3u) {
    case reg::IMPMCR:
        if (write)
            imc->mcr = v & IMPMCR_MASK;
        else
            v = imc->mcr;
        break;
    case reg::RESERVED: v = 0; break;
    case reg::IMPMSR:
        if (write)
            return false;
        v = imc->impmsr;
        break;
    }
    if (!write)
        memcpy(buf, &v, 4);
    return true;
}

PxaImc* pxaImcInit(ArmMem* physMem)
{
    PxaImc* imc = unitAlloc<PxaImc>("cannot alloc IMC");
    unitRegionAdd(physMem, PXA270_IMC_BASE, PXA270_IMC_SIZE, pxaImcPrvMemAccessF, imc, "cannot add IMC to MEM\n");
    return imc;
}
