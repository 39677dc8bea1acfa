// Dell Axim X3 CPLD control register. Its bits switch board power and
// peripherals that are not modelled; the latch only traces what changes.
// It cannot be read back.
#include "mmiodev_AximX3cpld.h"

#include "util.h"

#include <cstdio>
#include <cstring>

struct AximX3cpld {
    uint32_t val;
};

static bool aximX3cpldPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    AximX3cpld* cpld = static_cast<AximX3cpld*>(userData);
    if (size != 4 || !write)
        return unitBadAccess("aximX3cpldPrvMemAccessF", write, size, pa - AXIM_X3_CPLD_BASE);
    uint32_t v;
    memcpy(&v, buf, 4);
    if (v != cpld->val)
        fprintf(stderr, " * CPLD 0x%08x -> 0x%08x\n", cpld->val, v);
    cpld->val = v;
    return true;
}

AximX3cpld* aximX3cpldInit(ArmMem* physMem)
{
    AximX3cpld* cpld = unitAlloc<AximX3cpld>("cannot alloc AXIM's CPLD");
    unitRegionAdd(physMem, AXIM_X3_CPLD_BASE, AXIM_X3_CPLD_SIZE, aximX3cpldPrvMemAccessF, cpld,
                  "cannot add AXIM's CPLD to MEM\n");
    return cpld;
}
