// The guest debug-print hooks of the Palm Zire 72 and the Dell Axim X3. Both
// ROMs carry a formatted-print routine; the hooks walk its format the way the
// routine does, width and length characters ignored, and only read registers
// and memory, so the routine itself then runs as if nothing had looked. A
// read that faults prints the CPU's failure line and ends the walk.
//
// The ROMs differ in their strings and arguments. The Zire 72 routine takes
// an 8-bit format in r0 and its arguments as a C call passes them: r1-r3,
// then the words at SP upwards. The Axim routine takes a UTF-16 format in r0
// and a pointer to its argument words in r1; its strings' addresses may carry
// a Thumb-style bit 0, which is not part of the address, and of each 16-bit
// character only the low byte is printed.
#include "CPUprintf.h"

#include "cpuPrv.h"

#include <cstdio>

static constexpr uint32_t NUM_REG_PARAMS = 4;  // r0-r3; r0 is the format

static uint32_t cpuPrvZ72sysPrintfGetParam(ArmCpu* cpu, uint32_t* paramIdxP)
{
    const uint32_t i = (*paramIdxP)++;
    if (i < NUM_REG_PARAMS)
        return cpu->regs[i];
    uint32_t v;
    const uint32_t at = cpu->regs[REG_NO_SP] + (i - NUM_REG_PARAMS) * 4;
    return cpuPrvMemOp(cpu, &v, at, 4, false, true, nullptr) ? v : 0;
}

static uint32_t cpuPrvAximSysPrintfGetParam(ArmCpu* cpu, uint32_t* atP)
{
    uint32_t v;
    const bool ok = cpuPrvMemOp(cpu, &v, *atP, 4, false, true, nullptr);
    *atP += 4;
    return ok ? v : 0;
}

struct Z72PrintfArgs {
    using Char = uint8_t;
    uint32_t paramIdx = 1;
    uint32_t next(ArmCpu* cpu) { return cpuPrvZ72sysPrintfGetParam(cpu, &paramIdx); }
    static uint32_t stringAt(uint32_t addr) { return addr; }
};

struct AximPrintfArgs {
    using Char = uint16_t;
    uint32_t at;
    uint32_t next(ArmCpu* cpu) { return cpuPrvAximSysPrintfGetParam(cpu, &at); }
    static uint32_t stringAt(uint32_t addr) { return addr & ~1u; }
};

// The next character of a guest string; false at its end or a failed read.
template <typename Char>
static bool cpuPrvSysPrintfChar(ArmCpu* cpu, uint32_t* atP, Char* ch)
{
    const bool ok = cpuPrvMemOp(cpu, ch, *atP, sizeof(Char), false, true, nullptr);
    *atP += sizeof(Char);
    return ok && *ch;
}

// One conversion character; true while the conversion goes on.
template <typename Args>
static bool cpuPrvSysPrintfConversion(ArmCpu* cpu, uint8_t ch, Args* args)
{
    switch (ch) {
    case '%': fputs("%", stderr); return false;
    case '.':
    case '0' ... '9':
    case 'l': return true;
    case 'x':
    case 'X': fprintf(stderr, "%x", (unsigned)args->next(cpu)); return false;
    case 'a': fprintf(stderr, "0x%08x", (unsigned)args->next(cpu)); return false;
    case 'd': fprintf(stderr, "%d", (int)int32_t(args->next(cpu))); return false;
    case 'u': fprintf(stderr, "%u", (unsigned)args->next(cpu)); return false;
    case 's': {
        uint32_t at = Args::stringAt(args->next(cpu));
        typename Args::Char c;
        while (cpuPrvSysPrintfChar(cpu, &at, &c))
            fputc(uint8_t(c), stderr);
        return false;
    }
    default: fprintf(stderr, "unknown format modifier %%%c", ch); return false;
    }
}

template <typename Args>
static void cpuPrvSysPrintf(ArmCpu* cpu, uint32_t fmt, Args args)
{
    uint32_t at = Args::stringAt(fmt);
    bool inConversion = false;
    typename Args::Char wide;
    while (cpuPrvSysPrintfChar(cpu, &at, &wide)) {
        const uint8_t ch = uint8_t(wide);
        if (inConversion)
            inConversion = cpuPrvSysPrintfConversion(cpu, ch, &args);
        else if (ch == '%')
            inConversion = true;
        else
            fputc(ch, stderr);
    }
}

void cpuPrvZ72sysPrintf(ArmCpu* cpu)
{
    cpuPrvSysPrintf(cpu, cpu->regs[0], Z72PrintfArgs{});
}

void cpuPrvAximSysPrintf(ArmCpu* cpu)
{
    cpuPrvSysPrintf(cpu, cpu->regs[0], AximPrintfArgs{cpu->regs[1]});
}
