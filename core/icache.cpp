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

static void icachePrvChanged(icache* ic)
{
    if (ic->onChange)
        ic->onChange(ic->onChangeData);
}

void icacheInval(icache* ic)
{
    memset(ic->lines, 0, sizeof ic->lines);
    memset(ic->ptr, 0, sizeof ic->ptr);
    ic->filled = false;
    icachePrvChanged(ic);
}

void icacheInvalAddr(icache* ic, uint32_t va)
{
    uint32_t& info = ic->lines[0].info[icacheSet(va)];
    if ((info & ICACHE_USED_MASK) && (info & ICACHE_ADDR_MASK) == (va & ICACHE_ADDR_MASK)) {
        info = 0;
        icachePrvChanged(ic);
    }
}

uint32_t icacheServingRun(const icache* ic, uint32_t va, bool priviledged, uint32_t blockSize, uint32_t* startP,
                          const uint8_t** hostP)
{
    // An aligned block no larger than the cache maps to consecutive sets.
    const uint32_t block = va & ~(blockSize - 1);
    uint32_t start = va & ICACHE_ADDR_MASK, end = start + ICACHE_LINE_SZ;
    while (start != block && icacheLineServes(ic, start - ICACHE_LINE_SZ, priviledged))
        start -= ICACHE_LINE_SZ;
    while (end - block < blockSize && icacheLineServes(ic, end, priviledged))
        end += ICACHE_LINE_SZ;
    *startP = start;
    *hostP = ic->lines[0].data[icacheSet(start)];
    return end - start;
}

bool icacheHoldsBlock(const icache* ic, uint32_t va, uint32_t size)
{
    if (!ic->filled)
        return false;
    for (uint32_t lineAddr = va; lineAddr - va < size; lineAddr += ICACHE_LINE_SZ) {
        const uint32_t info = ic->lines[0].info[icacheSet(lineAddr)];
        if ((info & ICACHE_USED_MASK) && (info & ICACHE_ADDR_MASK) == lineAddr)
            return true;
    }
    return false;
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
    const unsigned set = icacheSet(va);

    ic->ptr[set] = 0;
    uint32_t pa;
    uint_fast8_t mappingInfo;
    if (!mmuTranslate(ic->mmu, lineAddr, priviledged, false, &pa, fsrP, &mappingInfo))
        return false;
    if (mmuIsOn(ic->mmu) && (mappingInfo & MMU_MAPPING_CACHEABLE)) {
        uint8_t* data = ic->lines[0].data[set];
        memAccess(ic->mem, pa, ICACHE_LINE_SZ, MEM_ACCESS_TYPE_READ, data);
        ic->lines[0].info[set] = lineAddr | ICACHE_USED_MASK | (priviledged ? ICACHE_PRIV_MASK : 0);
        ic->filled = true;
        icachePrvChanged(ic);
        memcpy(buf, data + offset, sz);
        return true;
    }
    memAccess(ic->mem, pa + offset, sz, MEM_ACCESS_TYPE_READ, buf);
    if (uncached)
        *uncached = IcacheUncached{true, pa + offset};
    return true;
}
