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
// Whether a socIcInt of line intNum at level `raise` now would change
// anything: for a controller whose pending bits follow the lines (PXA), only
// a new level does; one that latches raised lines and hands level 2's output
// on with every report (OMAP) may act on a repeated report too. Families
// whose units never ask need not define it.
bool socIcReportActs(const SocIc* ic, uint_fast8_t intNum, bool raise);
