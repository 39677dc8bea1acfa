// The block translator: straight runs of guest instructions inside the fetch
// window, translated to host code that calls the interpreter's handlers one
// after the other (x86-64 Linux hosts; ORVEX_JIT). Only cpuRun uses it; a
// single step (cpuCycle) is always the interpreter's.
#pragma once

#include <cstdint>

struct ArmCpu;
struct ArmJit;

// The translator with its executable code buffer, or null where the host
// gives no executable memory (the interpreter then runs alone).
ArmJit* jitInit();

// Inside cpuRun, for the step runLeft counts: runs the block at the PC when
// one fits (wholly inside the fetch window, and no longer than the steps
// the run has left), leaving runLeft as the run's loop would have it during
// the last step the block ran, before the loop's decrement. False, having
// run nothing, where the step must be the interpreter's.
bool jitRun(ArmJit* jit, ArmCpu* cpu);
