// The Palm Zire 72 debug-print hook. The ROM's print routine takes an 8-bit
// format in r0 and its arguments as a C call passes them: r1-r3, then the
// words at SP upwards. The hook walks the format the way the routine does,
// width and length characters ignored, and only reads registers and memory,
// so the routine itself then runs as if nothing had looked. A read that
// faults prints the CPU's failure line and ends the walk.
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

// The next character of a guest string; false at its end or a failed read.
static bool cpuPrvZ72sysPrintfChar(ArmCpu* cpu, uint32_t* atP, uint8_t* ch)
{
    return cpuPrvMemOp(cpu, ch, (*atP)++, 1, false, true, nullptr) && *ch;
}

// One conversion character; true while the conversion goes on.
static bool cpuPrvZ72sysPrintfConversion(ArmCpu* cpu, uint8_t ch, uint32_t* paramIdxP)
{
    switch (ch) {
    case '%': fputs("%", stderr); return false;
    case '.':
    case '0' ... '9':
    case 'l': return true;
    case 'x':
    case 'X': fprintf(stderr, "%x", (unsigned)cpuPrvZ72sysPrintfGetParam(cpu, paramIdxP)); return false;
    case 'a': fprintf(stderr, "0x%08x", (unsigned)cpuPrvZ72sysPrintfGetParam(cpu, paramIdxP)); return false;
    case 'd': fprintf(stderr, "%d", (int)int32_t(cpuPrvZ72sysPrintfGetParam(cpu, paramIdxP))); return false;
    case 'u': fprintf(stderr, "%u", (unsigned)cpuPrvZ72sysPrintfGetParam(cpu, paramIdxP)); return false;
    case 's': {
        uint32_t at = cpuPrvZ72sysPrintfGetParam(cpu, paramIdxP);
        uint8_t c;
        while (cpuPrvZ72sysPrintfChar(cpu, &at, &c))
            fputc(c, stderr);
        return false;
    }
    default: fprintf(stderr, "unknown format modifier %%%c", ch); return false;
    }
}

void cpuPrvZ72sysPrintf(ArmCpu* cpu)
{
    uint32_t at = cpu->regs[0];
    uint32_t paramIdx = 1;
    bool inConversion = false;
    uint8_t ch;
    while (cpuPrvZ72sysPrintfChar(cpu, &at, &ch)) {
        if (inConversion)
            inConversion = cpuPrvZ72sysPrintfConversion(cpu, ch, &paramIdx);
        else if (ch == '%')
            inConversion = true;
        else
            fputc(ch, stderr);
    }
}
