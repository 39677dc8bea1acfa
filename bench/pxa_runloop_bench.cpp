// What the PXA run loop costs on top of the bare CPU: the same guest runs for
// N instructions by calling cpuCycle directly, in one cpuRun, and through
// socRun on the null board (the units' periodic calls, the OS timer's events,
// RTC, host events and the board hook, with the CPU run alone in between).
//
//   pxa_runloop_bench [instructions per round]   (default 10000000)
#include "pxa_null_board.h"
#include "runloop_bench.h"
#include "socPXA.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned ROUNDS = 20;

struct LoopDone {};

// socRun never returns; the board hook leaves it once `turns` have run. It
// looks at the counter every 65536 turns, as a real board picks its rate.
double runLoop(SoC* soc, uint32_t turns)
{
    const double start = benchNowMicros();
    nullBoard.periodicMask = 0xFFFF;
    nullBoard.periodic = [&](uint32_t n) {
        if (n >= turns)
            throw LoopDone{};
    };
    try {
        socRun(soc);
    } catch (const LoopDone&) {
    }
    return benchMips(turns, start);
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t turns = argc > 1 ? uint32_t(strtoul(argv[1], nullptr, 0)) : 10000000;
    std::vector<uint8_t> rom;
    SoC* soc = turns >= 0x10000 ? benchBoot(BENCH_GUEST, rom, 0) : nullptr;
    if (!soc) {
        fprintf(stderr, "usage: %s [instructions >= 65536]; guest image %s\n", argv[0], BENCH_GUEST);
        return 1;
    }

    // Alternating rounds, best of each: the host's other load only slows down.
    benchRunBare(soc->cpu, turns);  // the guest's start-up and the first cache fills
    double bare = 0, stretch = 0, loop = 0;
    for (unsigned r = 0; r < ROUNDS; r++) {
        bare = std::max(bare, benchRunBare(soc->cpu, turns));
        stretch = std::max(stretch, benchRunBareStretch(soc->cpu, turns));
        loop = std::max(loop, runLoop(soc, turns));
    }
    printf("bare cpuCycle:            %8.1f MIPS\n", bare);
    printf("bare cpuRun:              %8.1f MIPS\n", stretch);
    printf("socRun on the null board: %8.1f MIPS (%.1f%% of bare cpuCycle, %.1f%% of bare cpuRun)\n", loop,
           100 * loop / bare, 100 * loop / stretch);
}
