// The interrupt controller as every SoC family offers it: units raise and
// lower numbered level lines; the family's controller masks, steers and
// prioritises them and drives the CPU's IRQ and FIQ inputs.
#pragma once

#include <cstdint>

struct ArmCpu;
struct ArmMem;
struct SocIc;

SocIc* socIcInit(ArmCpu* cpu, ArmMem* physMem, uint_fast8_t socRev);
// Sets (raise) or clears the line intNum; a line that is already at that
// level costs nothing and does not reach the CPU.
void socIcInt(SocIc* ic, uint_fast8_t intNum, bool raise);
