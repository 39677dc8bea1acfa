// GDB remote serial protocol stub over TCP (loopback only, one connection).
#pragma once

#include <cstdint>

#define MAX_BREAKPOINTS 16
#define MAX_WATCHPOINTS 16

struct ArmCpu;

enum RunState { RunStateStopped = 0, RunStateSingleStep = 1, RunstateRunning = 2 };

// One breakpoint and one watchpoint (named apart from the stub's members).
struct StubBp {
    uint32_t addr;
};

struct StubWp {
    uint32_t addr;
    uint8_t size : 6;
    uint8_t read : 1;
    uint8_t write : 1;
};

struct stub {
    ArmCpu* cpu;
    int sock;  // the debugger connection; -1 without a debugger
    unsigned numBp;
    StubBp bp[MAX_BREAKPOINTS];
    unsigned numWp;
    StubWp wp[MAX_WATCHPOINTS];
    RunState runState;
    char* pktBuf;
    unsigned pktBufSz, pktBufUsed;
    char stopReason[128];
};

stub* gdbStubInit(ArmCpu* cpu, int port);
void gdbStubReportPc(stub* stub, uint32_t pc, bool thumb);
void gdbStubReportMemAccess(stub* stub, uint32_t addr, uint_fast8_t sz, bool write);
void gdbStubDebugBreakRequested(stub* stub);
