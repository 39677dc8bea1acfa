// Coprocessor 15, the system-control coprocessor: identity, control register,
// translation base, domains, fault status/address, cache and TLB operations,
// FCSE PID and the XScale and TI OMAP vendor registers.
#pragma once

#include "MMU.h"
#include "icache.h"

#include <cstdint>

struct ArmCpu;

struct ArmCP15 {
    ArmCpu* cpu;
    ArmMmu* mmu;
    icache* ic;
    uint32_t control;  // c1, resets to 0x4072
    uint32_t ttb;      // c2
    uint32_t FSR;      // c5
    uint32_t FAR;      // c6
    // Vendor registers. XScale: the auxiliary control register (the
    // coprocessor access register itself lives in the CPU). TI OMAP: the c15
    // configuration, interrupt range and thread ID registers.
    uint32_t ACP;
    uint8_t cfg, iMin, iMax;
    uint16_t tid;
    // Steps left before a pending MMU enable or disable takes effect; the CPU
    // counts it down at the start of every step while it is non-zero.
    uint32_t mmuSwitchCy;
    uint32_t cpuid, cacheId;
    bool xscale, omap;
};

ArmCP15* cp15Init(ArmCpu* cpu, ArmMmu* mmu, icache* ic, uint32_t cpuid, uint32_t cacheId, bool xscale, bool omap);
// Called by the CPU when the delayed MMU switch comes due.
void cp15Cycle(ArmCP15* cp15);
void cp15SetFaultStatus(ArmCP15* cp15, uint32_t addr, uint_fast8_t faultStatus);
