// The instruction cache: direct-mapped, virtually tagged, 2048 lines of 32
// bytes. Lines are filled only while translation is on and from cacheable
// pages, and are never refreshed by data writes: the guest must invalidate.
#pragma once

#include "MMU.h"
#include "mem.h"

#include <cstdint>

struct icache;

icache* icacheInit(ArmMem* mem, ArmMmu* mmu);
// Reads `sz` (2 or 4) instruction bytes at `va` (already FCSE-relocated).
bool icacheFetch(icache* ic, uint32_t va, uint_fast8_t sz, bool priviledged, uint_fast8_t* fsrP, void* buf);
void icacheInval(icache* ic);
void icacheInvalAddr(icache* ic, uint32_t va);
