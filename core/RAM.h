// A RAM block on the bus. The caller owns the buffer; two blocks may share
// one buffer, which is how the SoCs mirror RAM directly above itself.
#pragma once

#include "mem.h"

#include <cstdint>

struct ArmRam {
    uint32_t adr;
    uint32_t sz;  // always a multiple of 64
    uint32_t* buf;
};

ArmRam* ramInit(ArmMem* mem, uint32_t adr, uint32_t sz, uint32_t* buf);
