// Instruction cache: 2048 direct-mapped lines of 32 bytes, tagged with the
// virtual line address and whether a privileged fetch filled the line (a
// user-mode fetch must not use a line it might not have been allowed to
// read). Lines are filled only from cacheable pages while translation is on,
// are never refreshed by data writes, and survive turning the MMU off: only
// the c7 operations and a fill of the same set remove them.
#include "icache.h"

#include "util.h"

#include <cstring>

#define ICACHE_L 5
#define ICACHE_S 11
#define ICACHE_A 1
#define ICACHE_LINE_SZ (1u << ICACHE_L)
#define ICACHE_BUCKET_NUM (1u << ICACHE_S)
#define ICACHE_BUCKET_SZ ICACHE_A
#define ICACHE_ADDR_MASK (~(ICACHE_LINE_SZ - 1))
#define ICACHE_USED_MASK 1u
#define ICACHE_PRIV_MASK 2u

struct icacheLine {
    uint32_t info;  // line address | used | filled-by-privileged
    uint8_t data[ICACHE_LINE_SZ];
};

struct icache {
    ArmMem* mem;
    ArmMmu* mmu;
    icacheLine lines[ICACHE_BUCKET_NUM][ICACHE_BUCKET_SZ];
    uint8_t ptr[ICACHE_BUCKET_NUM];  // way to replace next; always 0 with one way
};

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
}

void icacheInvalAddr(icache* ic, uint32_t va)
{
    icacheLine& line = ic->lines[icachePrvHash(va)][0];
    if ((line.info & ICACHE_USED_MASK) && (line.info & ICACHE_ADDR_MASK) == (va & ICACHE_ADDR_MASK))
        line.info = 0;
}

bool icacheFetch(icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, uint_fast8_t* fsrP, void* buf)
{
    // The fetch unit ignores the address bits below the instruction size, so
    // a misaligned PC can never read past a line or a bus region.
    va &= ~uint32_t(sz - 1);
    const uint32_t lineAddr = va & ICACHE_ADDR_MASK;
    const uint32_t offset = va & (ICACHE_LINE_SZ - 1);
    const unsigned set = icachePrvHash(va);
    icacheLine& line = ic->lines[set][0];

    if ((line.info & ~ICACHE_PRIV_MASK) == (lineAddr | ICACHE_USED_MASK) &&
        (priviledged || !(line.info & ICACHE_PRIV_MASK))) {
        memcpy(buf, line.data + offset, sz);
        return true;
    }

    ic->ptr[set] = 0;
    uint32_t pa;
    uint_fast8_t mappingInfo;
    if (!mmuTranslate(ic->mmu, lineAddr, priviledged, false, &pa, fsrP, &mappingInfo))
        return false;
    if (mmuIsOn(ic->mmu) && (mappingInfo & MMU_MAPPING_CACHEABLE)) {
        memAccess(ic->mem, pa, ICACHE_LINE_SZ, MEM_ACCESS_TYPE_READ, line.data);
        line.info = lineAddr | ICACHE_USED_MASK | (priviledged ? ICACHE_PRIV_MASK : 0);
        memcpy(buf, line.data + offset, sz);
        return true;
    }
    memAccess(ic->mem, pa + offset, sz, MEM_ACCESS_TYPE_READ, buf);
    return true;
}
