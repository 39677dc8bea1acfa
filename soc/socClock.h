// The run loop's turn counter as the units see it. The loop runs the CPU in
// stretches (cpuRun); a unit brought up to date lazily, rather than ticked on
// every turn, reads the turn of the step that is accessing it from here, and
// moves the end of the stretch nearer when a guest write brings its next
// event inside it.
#pragma once

#include "CPU.h"

#include <cstdint>

struct SocClock {
    // The turn of the current stretch's first step; outside a stretch (the
    // units' periodic calls), the turn about to run.
    uint32_t base;
    ArmCpu* cpu;
};

// The current turn: the one whose step (or whose periodic calls) is running.
inline uint32_t socClockNow(const SocClock* clock)
{
    return clock->base + cpuRunDone(clock->cpu);
}

// A unit's event is due `turns` (at least 1) turns after the current one:
// the stretch ends before that turn's step, so that the run loop makes the
// unit's periodic call at that very turn, before the step, as always.
inline void socClockEventIn(const SocClock* clock, uint32_t turns)
{
    cpuRunCut(clock->cpu, turns - 1);
}

// How a unit that the run loop steps on the multiples of a period, and
// leaves out while its step would change nothing, tells the loop that it has
// work again. The unit calls socWakeUp when it leaves that idle state: the
// stretch then ends before the next multiple of the period after the current
// turn, where the unit's step is due as in the turn-by-turn schedule. Outside
// a stretch (in the periodic calls) the loop looks at the unit itself before
// it starts the next one. With no clock (a unit driven by hand) it does
// nothing.
struct SocWake {
    const SocClock* clock;
    uint32_t periodMask;  // the unit's period: a mask of the counter's low bits
};

inline void socWakeUp(const SocWake& wake)
{
    if (wake.clock)
        socClockEventIn(wake.clock, (~socClockNow(wake.clock) & wake.periodMask) + 1);
}
