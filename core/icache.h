// The instruction cache: direct-mapped, virtually tagged, 2048 lines of 32
// bytes. Lines are filled only while translation is on and from cacheable
// pages, and are never refreshed by data writes: the guest must invalidate.
#pragma once

#include "MMU.h"
#include "mem.h"

#include <cstdint>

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
    bool filled;  // false: no line is used (none filled since the last full invalidate)
    icacheLine lines[ICACHE_BUCKET_NUM][ICACHE_BUCKET_SZ];
    uint8_t ptr[ICACHE_BUCKET_NUM];  // way to replace next; always 0 with one way
};

icache* icacheInit(ArmMem* mem, ArmMmu* mmu);
// Where a fetch read its bytes when they came from the bus uncached
// (translation off or a non-cacheable page).
struct IcacheUncached {
    bool valid;
    uint32_t pa;
};

// Reads `sz` (2 or 4) instruction bytes at `va` (already FCSE-relocated).
// `uncached`, when given, learns whether and where the bytes came uncached.
bool icacheFetch(icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, uint_fast8_t* fsrP, void* buf,
                 IcacheUncached* uncached = nullptr);

// The hit test of icacheFetch on its own, for the CPU's fetch path: true and
// the bytes in `buf` when a line serves the fetch.
inline bool icacheHit(const icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, void* buf)
{
    if (!ic->filled)
        return false;
    const icacheLine& line = ic->lines[(va >> ICACHE_L) & (ICACHE_BUCKET_NUM - 1)][0];
    // A user-mode fetch must not use a line a privileged fetch filled.
    if ((line.info & ~ICACHE_PRIV_MASK) != ((va & ICACHE_ADDR_MASK) | ICACHE_USED_MASK) ||
        (!priviledged && (line.info & ICACHE_PRIV_MASK)))
        return false;
    memcpy(buf, line.data + (va & (ICACHE_LINE_SZ - 1)), sz);
    return true;
}
void icacheInval(icache* ic);
void icacheInvalAddr(icache* ic, uint32_t va);
