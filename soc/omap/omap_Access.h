// How the OMAP register blocks take bus accesses. A block serves a set of
// access sizes, most of them only at 4-byte-aligned addresses, and keeps
// registers narrower than the access: a read returns the register
// zero-extended (or cut) to the access size, a write takes the access's low
// bytes. Each block is described once (OmapRegBlock); its bus access
// function is generated from the description and hands the unit's decoder
// the offset and the value.
#pragma once

#include "util.h"

#include <cstdint>
#include <cstring>

// A set of access sizes: bit n stands for accesses of n bytes.
inline constexpr unsigned OMAP_ACCESS_1 = 1u << 1;
inline constexpr unsigned OMAP_ACCESS_2 = 1u << 2;
inline constexpr unsigned OMAP_ACCESS_4 = 1u << 4;
// In the set: the block takes any address (its offset mask drops the bits it
// does not look at).
inline constexpr unsigned OMAP_ACCESS_ANY_ADDR = 1u << 0;

template <typename Unit>
struct OmapRegBlock {
    const char* accessF;  // named in the "Unexpected" line
    unsigned sizes;
    // The address bits that make the offset; the blocks are aligned to it,
    // so the instances of a repeated unit share one description.
    uint32_t offsetMask;
    // Moves the register at `off`: `v` holds what is written, or receives
    // what is read. False when there is no such register.
    bool (*reg)(Unit* unit, uint32_t off, bool write, uint32_t& v);
};

// Whether a block that serves `sizes` takes this access; if not, prints the
// "Unexpected" line naming the block's `accessF`.
inline bool omapAccessOk(const char* accessF, uint32_t pa, uint_fast8_t size, bool write, unsigned sizes)
{
    if (size <= 4 && (sizes >> size & 1) && (!(pa & 3) || (sizes & OMAP_ACCESS_ANY_ADDR)))
        return true;
    return unitBadAccess(accessF, write, size, pa);
}

// The bus access function (ArmMemAccessF) of block B, whose user data is the
// unit.
template <typename Unit, const OmapRegBlock<Unit>& B>
bool omapRegBlockAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    if (!omapAccessOk(B.accessF, pa, size, write, B.sizes))
        return false;
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, size);
    if (!B.reg(static_cast<Unit*>(userData), pa & B.offsetMask, write, v))
        return false;
    if (!write)
        memcpy(buf, &v, size);
    return true;
}

// A plain register: a write keeps the value under `mask`, cut to the field's
// width; a read returns the field.
template <typename T>
void omapRegPlain(T& field, uint32_t mask, bool write, uint32_t& v)
{
    if (write)
        field = T(v & mask);
    else
        v = field;
}
