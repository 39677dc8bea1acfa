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
            r = ArmMemRegion{pa, sz, aF, uD, nullptr};
            return true;
        }
    }
    return false;
}

// The region that first-fit finds for `addr`, or null. A free slot (sz 0)
// never matches because addr - pa < 0 is impossible.
static ArmMemRegion* memPrvFind(ArmMem* mem, uint32_t addr)
{
    for (ArmMemRegion& r : mem->regions) {
        if (addr - r.pa < r.sz)
            return &r;
    }
    return nullptr;
}

void memRegionSetDirect(ArmMem* mem, uint32_t pa, ArmMemDirectF dF)
{
    if (ArmMemRegion* r = memPrvFind(mem, pa))
        r->dF = dF;
}

uint8_t* memDirectBlock(ArmMem* mem, uint32_t pa, bool write)
{
    // Regions never overlap, so the region that holds the whole block is the
    // one first-fit finds for every address in it.
    const uint32_t block = pa & ~(MEM_DIRECT_BLOCK - 1);
    const ArmMemRegion* r = memPrvFind(mem, block);
    if (!r || !r->dF || r->sz < MEM_DIRECT_BLOCK || block - r->pa > r->sz - MEM_DIRECT_BLOCK)
        return nullptr;
    return r->dF(r->uD, block, write);
}

void memDirectChanged(ArmMem* mem)
{
    if (mem->directChanged)
        mem->directChanged(mem->directChangedData);
}

bool memAccess(ArmMem* mem, uint32_t addr, uint_fast8_t size, uint_fast8_t accessType, void* buf)
{
    const bool write = (accessType & 0x7F) != 0;
    // First fit in slot order; the SoC assemblies add their memories first, so
    // the common access ends after a comparison or two.
    const ArmMemRegion* r = memPrvFind(mem, addr);
    if (r && r->aF(r->uD, addr, size, write, buf))
        return true;
    if (accessType & MEM_ACCCESS_FLAG_NOERROR)
        return false;
    emuStop("Memory %s of %u bytes to PA 0x%08x fails\n", write ? "write" : "read", (unsigned)size, (unsigned)addr);
}

void memAccessAnyAlign(ArmMem* mem, uint32_t addr, unsigned size, uint_fast8_t accessType, uint8_t* buf)
{
    if (!(addr & (size - 1))) {
        memAccess(mem, addr, uint_fast8_t(size), accessType, buf);
        return;
    }
    for (unsigned i = 0; i < size; i++)
        memAccess(mem, addr + i, 1, accessType, buf + i);
}
