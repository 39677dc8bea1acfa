// Bus accesses from a test, as a bus master makes them.
#pragma once

#include "mem.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// What the bus answered, without stopping the emulation on a refusal.
inline bool busTryAccess(ArmMem* mem, uint32_t pa, uint8_t size, bool write, void* buf)
{
    return memAccess(mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR,
                     buf);
}

// A word access that the bus must accept (the test fails otherwise).
inline uint32_t busRead32(ArmMem* mem, uint32_t pa)
{
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(busTryAccess(mem, pa, 4, false, &v)) << std::hex << "read of 0x" << pa;
    return v;
}

inline void busWrite32(ArmMem* mem, uint32_t pa, uint32_t v)
{
    EXPECT_TRUE(busTryAccess(mem, pa, 4, true, &v)) << std::hex << "write of 0x" << pa;
}

// A region of the bus table as a test compares it.
struct BusRegion {
    uint32_t pa, sz;
    bool operator==(const BusRegion&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const BusRegion& r)
{
    return os << std::hex << "{0x" << r.pa << ", 0x" << r.sz << "}";
}

// The regions on the bus in slot order, which is the order of the search.
inline std::vector<BusRegion> busRegions(const ArmMem* mem)
{
    std::vector<BusRegion> out;
    for (const ArmMemRegion& r : mem->regions)
        if (r.sz)
            out.push_back({r.pa, r.sz});
    return out;
}
