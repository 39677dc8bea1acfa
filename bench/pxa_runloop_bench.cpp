// What the PXA run loop costs on top of the bare CPU: the same guest runs for
// N instructions by calling cpuCycle directly, in one cpuRun, and through
// socRun on the null board (the units' periodic calls, the OS timer's events,
// RTC, host events and the board hook, with the CPU run alone in between).
//
//   pxa_runloop_bench [instructions per round]   (default 10000000)
#include "CPU.h"
#include "pxa_null_board.h"
#include "socPXA.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr unsigned ROUNDS = 20;

struct LoopDone {};

// CPU time of this thread, so that time the host gives to other processes
// does not count.
double nowMicros()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double mips(uint64_t instructions, double fromMicros)
{
    return double(instructions) / (nowMicros() - fromMicros);
}

double runBare(SoC* soc, uint32_t turns)
{
    const double start = nowMicros();
    for (uint32_t i = 0; i < turns; i++)
        cpuCycle(soc->cpu);
    return mips(turns, start);
}

double runBareStretch(SoC* soc, uint32_t turns)
{
    const double start = nowMicros();
    cpuRun(soc->cpu, turns);
    return mips(turns, start);
}

// socRun never returns; the board hook leaves it once `turns` have run. It
// looks at the counter every 65536 turns, as a real board picks its rate.
double runLoop(SoC* soc, uint32_t turns)
{
    const double start = nowMicros();
    nullBoard.periodicMask = 0xFFFF;
    nullBoard.periodic = [&](uint32_t n) {
        if (n >= turns)
            throw LoopDone{};
    };
    try {
        socRun(soc);
    } catch (const LoopDone&) {
    }
    return mips(turns, start);
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t turns = argc > 1 ? uint32_t(strtoul(argv[1], nullptr, 0)) : 10000000;
    std::ifstream f(PXA_BENCH_GUEST, std::ios::binary);
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (rom.empty() || turns < 0x10000) {
        fprintf(stderr, "usage: %s [instructions >= 65536]; guest image %s\n", argv[0], PXA_BENCH_GUEST);
        return 1;
    }
    uint32_t romSize = uint32_t(rom.size());
    rom.resize((rom.size() + 63) / 64 * 64, 0xFF);
    void* pieces[] = {rom.data()};
    SoC* soc = socInit(pieces, &romSize, 1, 0, nullptr, nullptr, nullptr, -1, 0);

    // Alternating rounds, best of each: the host's other load only slows down.
    runBare(soc, turns);  // the guest's start-up and the first cache fills
    double bare = 0, stretch = 0, loop = 0;
    for (unsigned r = 0; r < ROUNDS; r++) {
        bare = std::max(bare, runBare(soc, turns));
        stretch = std::max(stretch, runBareStretch(soc, turns));
        loop = std::max(loop, runLoop(soc, turns));
    }
    printf("bare cpuCycle:            %8.1f MIPS\n", bare);
    printf("bare cpuRun:              %8.1f MIPS\n", stretch);
    printf("socRun on the null board: %8.1f MIPS (%.1f%% of bare cpuCycle, %.1f%% of bare cpuRun)\n", loop,
           100 * loop / bare, 100 * loop / stretch);
}
