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
