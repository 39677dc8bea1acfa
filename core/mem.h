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

struct ArmMemRegion {
    uint32_t pa;
    uint32_t sz;  // 0 marks a free slot
    ArmMemAccessF aF;
    void* uD;
};

struct ArmMem {
    ArmMemRegion regions[NUM_MEM_REGIONS];
};

ArmMem* memInit();
bool memRegionAdd(ArmMem* mem, uint32_t pa, uint32_t sz, ArmMemAccessF aF, void* uD);
bool memAccess(ArmMem* mem, uint32_t addr, uint_fast8_t size, uint_fast8_t accessType, void* buf);
