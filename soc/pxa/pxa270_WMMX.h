// The Intel Wireless MMX coprocessor of the PXA27x on coprocessors 0 and 1:
// sixteen 64-bit SIMD registers, the control registers, transfers, loads and
// stores, and the SIMD operations with their flags and saturation.
#pragma once

struct ArmCpu;
struct Pxa270wmmx;

Pxa270wmmx* pxa270wmmxInit(ArmCpu* cpu);
