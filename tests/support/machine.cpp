/*
 * Builds a small machine of CPU, ROM at address 0 and RAM around a guest image and drives it one
 * CPU cycle at a time. Labels come from the ELF file beside the image, so tests can start at a
 * name and read results by symbol. The same class builds a section table in the guest's RAM for
 * tests that need the MMU.
 */
#include "machine.h"

#include "MMU.h"
#include "RAM.h"
#include "ROM.h"
#include "guest.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

template <typename T>
bool readAt(const std::vector<uint8_t>& f, size_t off, T* v)
{
    // Testing the offset first keeps the subtraction from wrapping around.
    if (off > f.size() || f.size() - off < sizeof(T))
        return false;
    memcpy(v, &f[off], sizeof(T));
    return true;
}

constexpr const char* FLAG_LETTERS = "NZCVQ";

}  // namespace

std::map<std::string, uint32_t> elfSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<std::string, uint32_t> out;
    uint32_t shoff;
    uint16_t shentsize, shnum;
    // Accepts only 32-bit little-endian ELF with section headers of at least 40 bytes; anything
    // else, including a missing file, gives an empty map.
    if (f.size() < 0x34 || memcmp(f.data(), "\x7f" "ELF\x01\x01", 6) || !readAt(f, 0x20, &shoff) ||
        !readAt(f, 0x2E, &shentsize) || !readAt(f, 0x30, &shnum) || shentsize < 40)
        return out;
    auto section = [&](unsigned i, uint32_t field, uint32_t* v) {
        return readAt(f, size_t(shoff) + size_t(i) * shentsize + field, v);
    };
    for (unsigned i = 0; i < shnum; i++) {
        uint32_t type, offset, size, link, strOffset;
        if (!section(i, 4, &type) || type != 2 /* SHT_SYMTAB */ || !section(i, 16, &offset) ||
            !section(i, 20, &size) || !section(i, 24, &link) || !section(link, 16, &strOffset))
            continue;
        for (uint32_t s = 0; s + 16 <= size; s += 16) {
            uint32_t name, value;
            if (!readAt(f, size_t(offset) + s, &name) || !readAt(f, size_t(offset) + s + 4, &value))
                break;
            const size_t at = size_t(strOffset) + name;
            if (!name || at >= f.size())
                continue;
            const char* str = reinterpret_cast<const char*>(&f[at]);
            // strnlen stops at the end of the file if a name lacks its terminator.
            const std::string n(str, strnlen(str, f.size() - at));
            if (!n.empty() && n[0] != '$')  // $a, $t, $d mark code and data kinds
                out.emplace(n, value);
        }
    }
    return out;
}

GuestMachine::GuestMachine(const std::string& guest, const MachineConfig& config)
    : mem(memInit()), cpu(nullptr), cfg(config), rom(guestImage(guest)), ram(config.ramSize / 4)
{
    std::string elf = guestPath(guest);
    // Swaps the four characters of ".bin" for ".elf".
    elf.replace(elf.size() - 4, 4, ".elf");
    symbols = elfSymbols(elf);
    EXPECT_FALSE(symbols.empty()) << "no symbols in " << elf;

    // The ROM model maps whole 64-byte units; pad like erased flash.
    rom.resize(std::max<size_t>(64, (rom.size() + 63) / 64 * 64), 0xFF);
    void* pieces[] = {rom.data()};
    const uint32_t sizes[] = {uint32_t(rom.size())};
    cpu = cpuInit(0, mem, cfg.xscale, cfg.omap, -1, cfg.cpuid, cfg.cacheId);
    romInit(mem, 0, pieces, sizes, 1, RomWriteError);
    ramInit(mem, cfg.ramBase, cfg.ramSize, ram.data());
}

uint32_t GuestMachine::sym(const std::string& name) const
{
    const auto it = symbols.find(name);
    EXPECT_NE(it, symbols.end()) << "guest has no symbol " << name;
    return it == symbols.end() ? 0 : it->second;
}

void GuestMachine::startAt(const std::string& label)
{
    setReg(15, sym(label));
}

uint64_t GuestMachine::run(uint64_t maxSteps)
{
    for (uint64_t steps = 1; steps <= maxSteps; steps++) {
        cpuCycle(cpu);
        // A guest ends by branching to itself: the next PC is then the address of the instruction
        // just executed. That branch is included in the returned count.
        if (cpu->regs[15] == cpu->curInstrPC)
            return steps;
    }
    ADD_FAILURE() << "guest still running after " << maxSteps << " steps, PC 0x" << std::hex << cpu->regs[15];
    return maxSteps;
}

uint64_t GuestMachine::runFrom(const std::string& label, uint64_t maxSteps)
{
    startAt(label);
    return run(maxSteps);
}

void GuestMachine::step(unsigned n)
{
    while (n--)
        cpuCycle(cpu);
}

std::string GuestMachine::flags() const
{
    const uint32_t cpsr = reg(ARM_REG_NUM_CPSR);
    std::string s;
    // Bit 31 is N and bit 27 is Q, so a CPSR of 0x60000000 gives "ZC".
    for (unsigned i = 0; i < 5; i++)
        if (cpsr & (0x80000000u >> i))
            s += FLAG_LETTERS[i];
    return s;
}

void GuestMachine::setFlags(const std::string& letters)
{
    // Clears the five flags first, so those missing from `letters` end up clear while the mode and
    // control bits stay.
    uint32_t cpsr = reg(ARM_REG_NUM_CPSR) & 0x07FFFFFF;
    for (char c : letters) {
        const char* at = strchr(FLAG_LETTERS, c);
        // strchr also finds the terminator when asked for a zero character, hence the test of c
        // itself.
        EXPECT_TRUE(at && c) << "no flag " << c;
        if (at && c)
            cpsr |= 0x80000000u >> (at - FLAG_LETTERS);
    }
    setReg(ARM_REG_NUM_CPSR, cpsr);
}

void GuestMachine::mapSection(uint32_t va, unsigned ap, unsigned domain)
{
    // Maps a 1 MiB section onto itself. For va 0xA0100000, ap 3 and domain 0, the entry at table
    // offset 0xA01 * 4 = 0x2804 becomes 0xA0100C02. The table fills 16 KiB from ramBase + 0x4000,
    // which guests must leave alone.
    write32(cfg.ramBase + 0x4000 + (va >> 20) * 4, (va & 0xFFF00000) | ap << 10 | domain << 5 | 0x2);
}

void GuestMachine::mmuOn(uint32_t domainCfg)
{
    // The domain rights are set before the table base, and the sections a guest needs should be
    // mapped before this call.
    mmuSetDomainCfg(cpu->mmu, domainCfg);
    mmuSetTTP(cpu->mmu, cfg.ramBase + 0x4000);
}

uint32_t GuestMachine::read32(uint32_t pa) const
{
    // A refused read fails the test and returns 0. The address is physical and does not pass
    // through the MMU.
    uint32_t v = 0;
    EXPECT_TRUE(memAccess(mem, pa, 4, MEM_ACCESS_TYPE_READ | MEM_ACCCESS_FLAG_NOERROR, &v)) << "read at " << pa;
    return v;
}

void GuestMachine::write32(uint32_t pa, uint32_t v)
{
    EXPECT_TRUE(memAccess(mem, pa, 4, MEM_ACCESS_TYPE_WRITE | MEM_ACCCESS_FLAG_NOERROR, &v)) << "write at " << pa;
}
