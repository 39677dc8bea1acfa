// CPU benchmark: a deterministic guest (bench/guest/cpu_bench.S) run on the
// real core over a bus of ROM and RAM, in ARM and in Thumb code, each once
// with the MMU off (every fetch from the bus) and once with the MMU and
// caches on (fetches from the instruction cache, data through the TLB). Prints executed instructions,
// seconds and MIPS per section; the guest prints its checksum through
// semihosting on standard error.
//
//   orvex-cpu-bench [repeats [section]]
//
// repeats defaults to 300; section, when given, runs only the sections whose
// name contains it (for profiling one of them).
#include "CPU.h"
#include "RAM.h"
#include "ROM.h"
#include "mem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RAM_BASE = 0xA0000000, RAM_SIZE = 1u << 20;
// Steps between checks for the parked guest; the run loops of the SoCs
// likewise do their other work only every few steps.
constexpr unsigned CHUNK = 1024;

struct Section {
    const char* name;
    const char* image;
    uint32_t mode;  // r0 for the guest
};

uint64_t runSection(const std::vector<uint8_t>& image, uint32_t mode, uint32_t repeats)
{
    ArmMem* mem = memInit();
    std::vector<uint8_t> rom = image;
    rom.resize((rom.size() + 63) / 64 * 64, 0xFF);
    std::vector<uint32_t> ram(RAM_SIZE / 4);
    void* pieces[] = {rom.data()};
    const uint32_t sizes[] = {uint32_t(rom.size())};
    ArmCpu* cpu = cpuInit(0, mem, true, false, -1, 0x69052D06, 0x0B16A16A);
    romInit(mem, 0, pieces, sizes, 1, RomWriteError);
    ramInit(mem, RAM_BASE, RAM_SIZE, ram.data());
    cpuSetReg(cpu, 0, mode);
    cpuSetReg(cpu, 1, repeats);

    uint64_t steps = 0;
    do
        steps += cpuRun(cpu, CHUNK);
    while (cpu->regs[15] != cpu->curInstrPC);
    return steps;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t repeats = argc > 1 ? uint32_t(strtoul(argv[1], nullptr, 0)) : 300;
    const char* only = argc > 2 ? argv[2] : nullptr;
    if (!repeats || argc > 3) {
        fprintf(stderr, "usage: %s [repeats > 0 [section]]\n", argv[0]);
        return 1;
    }
    const Section sections[] = {
        {"ARM, MMU off", "cpu_bench", 0},
        {"ARM, MMU and caches on", "cpu_bench", 1},
        {"Thumb, MMU off", "cpu_bench", 2},
        {"Thumb, MMU and caches on", "cpu_bench", 3},
    };
    for (const Section& s : sections) {
        if (only && !strstr(s.name, only))
            continue;
        const std::string path = std::string(ORVEX_GUEST_DIR) + "/" + s.image + ".bin";
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> image{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        if (image.empty()) {
            fprintf(stderr, "cannot read the guest image %s\n", path.c_str());
            return 1;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t steps = runSection(image, s.mode, repeats);
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        printf("%-24s %12llu instructions %8.3f s %8.1f MIPS\n", s.name, (unsigned long long)steps, sec,
               steps / sec / 1e6);
        fflush(stdout);
    }
    return 0;
}
