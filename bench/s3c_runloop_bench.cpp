// What the S3C24xx run loop costs on top of the bare CPU: the same guest runs
// for about N instructions once by calling cpuCycle directly and once through
// socRun on the null board (watchdog, timers, ADC, RTC, NAND, LCD and host
// events all in their schedule, timer 4 ticking). The guest reads a port at
// the end of each checksum pass; the port ends socRun once the passes make N
// instructions.
//
//   s3c_runloop_bench [instructions per round [rounds]]   (default 10000000, 20)
#include "mem.h"
#include "runloop_bench.h"
#include "s3c_null_board.h"
#include "socS3C24xx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t PORT = 0x28000000;
// Instructions of one checksum pass, the port's read included: 256 times six
// and four around them.
constexpr uint32_t PASS_INSTRUCTIONS = 256 * 6 + 4;

struct LoopDone {};

uint32_t passesLeft;

bool portAccessF(void*, uint32_t, uint_fast8_t, bool, void* buf)
{
    *static_cast<uint32_t*>(buf) = 0;
    if (passesLeft && !--passesLeft)
        throw LoopDone{};
    return true;
}

// socRun never returns; the port leaves it.
double runLoop(SoC* soc, uint32_t turns)
{
    passesLeft = turns / PASS_INSTRUCTIONS;
    const double start = benchNowMicros();
    try {
        socRun(soc);
    } catch (const LoopDone&) {
    }
    passesLeft = 0;
    return benchMips(uint64_t(turns / PASS_INSTRUCTIONS) * PASS_INSTRUCTIONS, start);
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t turns = argc > 1 ? uint32_t(strtoul(argv[1], nullptr, 0)) : 10000000;
    const unsigned rounds = argc > 2 ? unsigned(strtoul(argv[2], nullptr, 0)) : 20;
    std::vector<uint8_t> rom;
    SoC* soc = turns >= 0x10000 && rounds ? benchBoot(BENCH_GUEST, rom, deviceGetSocRev()) : nullptr;
    if (!soc) {
        fprintf(stderr, "usage: %s [instructions >= 65536 [rounds >= 1]]; guest image %s\n", argv[0],
                BENCH_GUEST);
        return 1;
    }
    if (!memRegionAdd(soc->mem, PORT, 4, portAccessF, nullptr)) {
        fputs("cannot add the bench's port\n", stderr);
        return 1;
    }

    // Alternating rounds, best of each: the host's other load only slows down.
    benchRunBare(soc->cpu, turns);  // the guest's start-up and the first cache fills
    double bare = 0, loop = 0;
    for (unsigned r = 0; r < rounds; r++) {
        bare = std::max(bare, benchRunBare(soc->cpu, turns));
        loop = std::max(loop, runLoop(soc, turns));
    }
    printf("bare cpuCycle:            %8.1f MIPS\n", bare);
    printf("socRun on the null board: %8.1f MIPS (%.1f%% of bare)\n", loop, 100 * loop / bare);
}
