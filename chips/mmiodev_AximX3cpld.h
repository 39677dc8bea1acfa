// The control register of the Dell Axim X3's CPLD: a write-only latch.
#pragma once

#include <cstdint>

inline constexpr uint32_t AXIM_X3_CPLD_BASE = 0x08000000;
inline constexpr uint32_t AXIM_X3_CPLD_SIZE = 4;

struct ArmMem;
struct AximX3cpld;

AximX3cpld* aximX3cpldInit(ArmMem* physMem);
