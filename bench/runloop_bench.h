// What the run-loop benchmarks share: the thread's CPU time, MIPS, the bare
// CPU's runs they compare socRun with, and the guest ROM's start.
#pragma once

#include "CPU.h"
#include "SoC.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

// CPU time of this thread, so that time the host gives to other processes
// does not count.
inline double benchNowMicros()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

inline double benchMips(uint64_t instructions, double fromMicros)
{
    return double(instructions) / (benchNowMicros() - fromMicros);
}

inline double benchRunBare(ArmCpu* cpu, uint32_t turns)
{
    const double start = benchNowMicros();
    for (uint32_t i = 0; i < turns; i++)
        cpuCycle(cpu);
    return benchMips(turns, start);
}

inline double benchRunBareStretch(ArmCpu* cpu, uint32_t turns)
{
    const double start = benchNowMicros();
    cpuRun(cpu, turns);
    return benchMips(turns, start);
}

// The SoC started on the guest image at `path` as its ROM (kept in `rom`,
// which must outlive it), or null when the image cannot be read.
inline SoC* benchBoot(const char* path, std::vector<uint8_t>& rom, uint8_t socRev)
{
    std::ifstream f(path, std::ios::binary);
    rom.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (rom.empty())
        return nullptr;
    uint32_t romSize = uint32_t(rom.size());
    rom.resize((rom.size() + 63) / 64 * 64, 0xFF);
    void* pieces[] = {rom.data()};
    return socInit(pieces, &romSize, 1, 0, nullptr, nullptr, nullptr, -1, socRev);
}
