#include "gdbstub.h"

#include "util.h"

#include <cstdio>
#include <cstdlib>

stub* gdbStubInit(ArmCpu* cpu, int port)
{
    stub* s = unitAlloc<stub>("cannot alloc GDBSTUB");
    s->cpu = cpu;
    s->sock = -1;
    if (port >= 0) {
        fputs("gdb stub: debugger connections are not available in this build\n", stderr);
        exit(-1);
    }
    return s;
}

void gdbStubReportPc(stub*, uint32_t, bool) {}
void gdbStubReportMemAccess(stub*, uint32_t, uint_fast8_t, bool) {}
void gdbStubDebugBreakRequested(stub*) {}
