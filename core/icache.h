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

// The lines of one way, as two parallel arrays: the tags apart from the data,
// so that the data of consecutive sets is one run of host memory, which the
// CPU's fetch window reads across line boundaries.
struct icacheLines {
    uint32_t info[ICACHE_BUCKET_NUM];  // line address | used | filled-by-privileged
    uint8_t data[ICACHE_BUCKET_NUM][ICACHE_LINE_SZ];
};

struct icache {
    ArmMem* mem;
    ArmMmu* mmu;
    bool filled;  // false: no line is used (none filled since the last full invalidate)
    // Told after every change of a line (fill, invalidate), for the CPU's
    // fetch window, which serves fetches from line data.
    void (*onChange)(void* data);
    void* onChangeData;
    icacheLines lines[ICACHE_BUCKET_SZ];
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

inline unsigned icacheSet(uint32_t va) { return (va >> ICACHE_L) & (ICACHE_BUCKET_NUM - 1); }

// Whether the line of `va`'s set holds `va` for a fetch of this privilege: a
// user-mode fetch must not use a line a privileged fetch filled.
inline bool icacheLineServes(const icache* ic, uint32_t va, bool priviledged)
{
    const uint32_t info = ic->lines[0].info[icacheSet(va)];
    return (info & ~ICACHE_PRIV_MASK) == ((va & ICACHE_ADDR_MASK) | ICACHE_USED_MASK) &&
           (priviledged || !(info & ICACHE_PRIV_MASK));
}

// The hit test of icacheFetch on its own: true and the bytes in `buf` when a
// line serves the fetch.
inline bool icacheHit(const icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, void* buf)
{
    if (!ic->filled || !icacheLineServes(ic, va, priviledged))
        return false;
    memcpy(buf, &ic->lines[0].data[icacheSet(va)][va & (ICACHE_LINE_SZ - 1)], sz);
    return true;
}

// The run of consecutive lines around `va`'s (which must serve the fetch)
// that all serve fetches of this privilege, inside the aligned block of
// `blockSize` bytes (a multiple of the line size, at most the cache's size):
// its first virtual address and host bytes; returns its length in bytes.
uint32_t icacheServingRun(const icache* ic, uint32_t va, bool priviledged, uint32_t blockSize, uint32_t* startP,
                          const uint8_t** hostP);
// Whether any line holds an address of the aligned block [va, va + size)
// (size a multiple of the line size), whoever filled it.
bool icacheHoldsBlock(const icache* ic, uint32_t va, uint32_t size);
void icacheInval(icache* ic);
void icacheInvalAddr(icache* ic, uint32_t va);
