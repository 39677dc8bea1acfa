// The physical memory bus: a flat table of regions, each served by one access
// function. RAM, ROM, SRAM and every register block are such regions.
#pragma once

#include <cstdint>

#define NUM_MEM_REGIONS 128

#define MEM_ACCESS_TYPE_READ 0
#define MEM_ACCESS_TYPE_WRITE 1
// Only the debugger's accesses carry this flag: a failure comes back as false
// instead of stopping the emulation. (Spelled with three C, as the bus has it.)
#define MEM_ACCCESS_FLAG_NOERROR 0x80

// One access of `size` bytes at `pa`: a read fills `buf`, a write takes from
// it, bytes in guest (address) order. False refuses the access (a bus error).
typedef bool (*ArmMemAccessF)(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf);

// Direct access: the host address of the guest byte at `pa`, when every
// access of up to 8 bytes to the block [pa, pa + MEM_DIRECT_BLOCK) may be
// served from host memory with exactly the effect of the access function
// (RAM; the ROM while it reads array data); null otherwise.
#define MEM_DIRECT_BLOCK 0x400u
typedef uint8_t* (*ArmMemDirectF)(void* userData, uint32_t pa, bool write);

struct ArmMemRegion {
    uint32_t pa;
    uint32_t sz;  // 0 marks a free slot
    ArmMemAccessF aF;
    void* uD;
    ArmMemDirectF dF;  // null: never direct
};

struct ArmMem {
    ArmMemRegion regions[NUM_MEM_REGIONS];
    // Called whenever a direct pointer handed out may have gone stale or a
    // translation the CPU keeps beside it may have changed (memDirectChanged):
    // the CPU raises the generation of its direct-access cache and drops its
    // fetch window.
    void (*directChanged)(void* data);
    void* directChangedData;
};

ArmMem* memInit();
bool memRegionAdd(ArmMem* mem, uint32_t pa, uint32_t sz, ArmMemAccessF aF, void* uD);
// Gives the region at `pa` its direct-access function.
void memRegionSetDirect(ArmMem* mem, uint32_t pa, ArmMemDirectF dF);
bool memAccess(ArmMem* mem, uint32_t addr, uint_fast8_t size, uint_fast8_t accessType, void* buf);
// A DMA engine's access of `size` bytes (a power of two) at an address that
// need not be a multiple of it: the memories take only accesses aligned to
// their size (a word at the last byte of RAM would run past its end), so an
// unaligned one moves byte by byte.
void memAccessAnyAlign(ArmMem* mem, uint32_t addr, unsigned size, uint_fast8_t accessType, uint8_t* buf);
// The host address of the block holding `pa` (aligned down to
// MEM_DIRECT_BLOCK), or null when that block is not served directly.
uint8_t* memDirectBlock(ArmMem* mem, uint32_t pa, bool write);
void memDirectChanged(ArmMem* mem);
