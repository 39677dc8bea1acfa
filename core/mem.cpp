#include "mem.h"

#include "util.h"

ArmMem* memInit()
{
    return unitAlloc<ArmMem>("cannot alloc MEM");
}

bool memRegionAdd(ArmMem* mem, uint32_t pa, uint32_t sz, ArmMemAccessF aF, void* uD)
{
    for (const ArmMemRegion& r : mem->regions) {
        if (!r.sz)
            continue;
        const bool newStartsInside = r.pa <= pa && pa < uint32_t(r.pa + r.sz);
        const bool newCoversStart = pa <= r.pa && r.pa < uint32_t(pa + sz);
        if (newStartsInside || newCoversStart)
            return false;
    }
    for (ArmMemRegion& r : mem->regions) {
        if (!r.sz) {
            r = ArmMemRegion{pa, sz, aF, uD};
            return true;
        }
    }
    return false;
}

bool memAccess(ArmMem* mem, uint32_t addr, uint_fast8_t size, uint_fast8_t accessType, void* buf)
{
    const bool write = (accessType & 0x7F) != 0;
    // First fit in slot order; the SoC assemblies add their memories first, so
    // the common access ends after a comparison or two. A free slot (sz 0)
    // never matches because addr - pa < 0 is impossible.
    for (const ArmMemRegion& r : mem->regions) {
        if (addr - r.pa < r.sz) {
            if (r.aF(r.uD, addr, size, write, buf))
                return true;
            break;
        }
    }
    if (accessType & MEM_ACCCESS_FLAG_NOERROR)
        return false;
    emuStop("Memory %s of %u bytes to PA 0x%08x fails\n", write ? "write" : "read", (unsigned)size, (unsigned)addr);
}
