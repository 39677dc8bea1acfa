// A guest machine for tests that run real guest code: the assembled guest
// image as ROM at 0, RAM (1 MB at 0xA0000000 unless configured otherwise)
// and the real CPU from cpuInit with its MMU, instruction cache and CP15.
//
//   GuestMachine m("cpu_dp");      // tests/guest/cpu_dp.S, assembled by the build
//   m.runFrom("movs_lsr0");        // PC at the label, run until it parks in `b .`
//   EXPECT_EQ(m.reg(0), 0u);
//
// A guest signals that it is done by branching to itself (`b .`): run()
// returns once a step leaves the PC where it was.
#pragma once

#include "CPU.h"
#include "mem.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

struct MachineConfig {
    // The CPU of the PXA25x by default; the OMAP and S3C24xx parts differ in
    // the CP15 vendor registers.
    bool xscale = true;
    bool omap = false;
    uint32_t cpuid = 0x69052D06;
    uint32_t cacheId = 0x0B16A16A;
    uint32_t ramBase = 0xA0000000;
    uint32_t ramSize = 1u << 20;
};

class GuestMachine {
public:
    explicit GuestMachine(const std::string& guest, const MachineConfig& cfg = {});

    // Address of a symbol of the guest's ELF (fails the test when missing).
    uint32_t sym(const std::string& name) const;
    // Sets the PC to a label, in Thumb state when the label is Thumb code
    // (the ELF marks those with bit 0) and ARM state otherwise.
    void startAt(const std::string& label);
    // Steps until the PC stops moving or `maxSteps` pass (a test failure).
    // Returns the number of steps taken.
    uint64_t run(uint64_t maxSteps = 100000);
    uint64_t runFrom(const std::string& label, uint64_t maxSteps = 100000);
    // Exactly `n` steps, for code that does not park.
    void step(unsigned n = 1);

    // Registers as the current mode sees them; 15 is the address where the
    // guest parked, 16 the CPSR, 17 the SPSR.
    uint32_t reg(unsigned n) const { return cpuGetRegExternal(cpu, uint8_t(n)); }
    void setReg(unsigned n, uint32_t v) { cpuSetReg(cpu, uint8_t(n), v); }
    // The NZCVQ nibble-and-a-bit as the letters that are set, e.g. "ZC".
    std::string flags() const;
    void setFlags(const std::string& letters);

    // Identity-maps the 1 MB section holding `va` in a first-level table at
    // RAM + 16 KB, with access permissions `ap` in `domain`; unmapped
    // sections fault. mmuOn turns translation on with the domain register.
    void mapSection(uint32_t va, unsigned ap, unsigned domain = 0);
    void mmuOn(uint32_t domainCfg);

    uint32_t romSize() const { return uint32_t(rom.size()); }
    uint32_t read32(uint32_t pa) const;
    void write32(uint32_t pa, uint32_t v);

    ArmMem* mem;
    ArmCpu* cpu;
    const MachineConfig cfg;

private:
    std::vector<uint8_t> rom;
    std::vector<uint32_t> ram;
    std::map<std::string, uint32_t> symbols;
};

// What `fn` printed on standard error.
template <typename F>
std::string stderrOf(F fn)
{
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// The symbol table of an ELF32 file; empty when the file cannot be read.
std::map<std::string, uint32_t> elfSymbols(const std::string& path);
