// The multiply-accumulate coprocessor of the PXA25x and PXA26x: the 40-bit
// accumulator acc0 on coprocessor 0 (MIA, MIAPH, MIAxy, MAR, MRA).
#pragma once

struct ArmCpu;
struct Pxa255dsp;

Pxa255dsp* pxa255dspInit(ArmCpu* cpu);
