// Instruction cache: 2048 direct-mapped lines of 32 bytes, tagged with the
// virtual line address and whether a privileged fetch filled the line (a
// user-mode fetch must not use a line it might not have been allowed to
// read). Lines are filled only from cacheable pages while translation is on,
// are never refreshed by data writes, and survive turning the MMU off: only
// the c7 operations and a fill of the same set remove them.
#include "icache.h"

#include "util.h"

#include <cstring>

icache* icacheInit(ArmMem* mem, ArmMmu* mmu)
{
    icache* ic = unitAlloc<icache>("cannot alloc icache");
    ic->mem = mem;
    ic->mmu = mmu;
    return ic;
}

static unsigned icachePrvHash(uint32_t va) { return (va >> ICACHE_L) & (ICACHE_BUCKET_NUM - 1); }

void icacheInval(icache* ic)
{
    memset(ic->lines, 0, sizeof ic->lines);
    memset(ic->ptr, 0, sizeof ic->ptr);
    ic->filled = false;
}

void icacheInvalAddr(icache* ic, uint32_t va)
{
    icacheLine& line = ic->lines[icachePrvHash(va)][0];
    if ((line.info & ICACHE_USED_MASK) && (line.info & ICACHE_ADDR_MASK) == (va & ICACHE_ADDR_MASK))
        line.info = 0;
}

bool icacheFetch(icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, uint_fast8_t* fsrP, void* buf,
                 IcacheUncached* uncached)
{
    // The fetch unit ignores the address bits below the instruction size, so
    // a misaligned PC can never read past a line or a bus region.
    va &= ~uint32_t(sz - 1);
    if (icacheHit(ic, va, sz, priviledged, buf))
        return true;
    const uint32_t lineAddr = va & ICACHE_ADDR_MASK;
    const uint32_t offset = va & (ICACHE_LINE_SZ - 1);
    const unsigned set = icachePrvHash(va);
    icacheLine& line = ic->lines[set][0];

    ic->ptr[set] = 0;
    uint32_t pa;
    uint_fast8_t mappingInfo;
    if (!mmuTranslate(ic->mmu, lineAddr, priviledged, false, &pa, fsrP, &mappingInfo))
        return false;
    if (mmuIsOn(ic->mmu) && (mappingInfo & MMU_MAPPING_CACHEABLE)) {
        memAccess(ic->mem, pa, ICACHE_LINE_SZ, MEM_ACCESS_TYPE_READ, line.data);
        line.info = lineAddr | ICACHE_USED_MASK | (priviledged ? ICACHE_PRIV_MASK : 0);
        ic->filled = true;
        memcpy(buf, line.data + offset, sz);
        return true;
    }
    memAccess(ic->mem, pa + offset, sz, MEM_ACCESS_TYPE_READ, buf);
    if (uncached)
        *uncached = IcacheUncached{true, pa + offset};
    return true;
}
