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
// Whether the controller keeps nothing of a unit's reports but the level of
// its line, so that reporting a line again at the level it has changes
// nothing whatever the guest did meanwhile (the PXA's). The OMAP's latches
// raised lines and hands level 2's output on with every report: a repeated
// report may act there. Families whose units never ask need not define it.
bool socIcFollowsLevels(const SocIc* ic);
