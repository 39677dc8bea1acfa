// How the OMAP register blocks take bus accesses. A block serves a set of
// access sizes, most of them only at 4-byte-aligned addresses, and keeps
// registers narrower than the access: a read returns the register
// zero-extended (or cut) to the access size, a write takes the access's low
// bytes.
#pragma once

#include "util.h"

#include <cstdint>
#include <cstring>

// A set of access sizes: bit n stands for accesses of n bytes.
inline constexpr unsigned OMAP_ACCESS_1 = 1u << 1;
inline constexpr unsigned OMAP_ACCESS_2 = 1u << 2;
inline constexpr unsigned OMAP_ACCESS_4 = 1u << 4;
// In the set: the block does not look at the address's two low bits.
inline constexpr unsigned OMAP_ACCESS_ANY_ADDR = 1u << 0;

// Whether a block that serves `sizes` takes this access; if not, prints the
// "Unexpected" line naming the block's `accessF`.
inline bool omapAccessOk(const char* accessF, uint32_t pa, uint_fast8_t size, bool write, unsigned sizes)
{
    if (size <= 4 && (sizes >> size & 1) && (!(pa & 3) || (sizes & OMAP_ACCESS_ANY_ADDR)))
        return true;
    return unitBadAccess(accessF, write, size, pa);
}

// One access to the block at `base`: `reg(offset, write, value)` moves the
// register at the offset and answers whether there is one; `value` holds what
// is written, or receives what is read. The offset is aligned unless the
// block takes any address, in which case `reg` drops the bits it ignores.
template <typename RegF>
bool omapAccess(const char* accessF, uint32_t base, unsigned sizes, uint32_t pa, uint_fast8_t size, bool write,
                void* buf, RegF&& reg)
{
    if (!omapAccessOk(accessF, pa, size, write, sizes))
        return false;
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, size);
    if (!reg(pa - base, write, v))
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
