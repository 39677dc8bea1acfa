// Loads, stores, block transfers and swaps, run on the guest machine
// (tests/guest/cpu_mem.S).
#include "cp15.h"
#include "machine.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t RAM = 0xA0000000;

// The ROM at 0 in manager domain 1, the first MB of RAM with access
// permissions `ramAp` in client domain 0; everything else faults.
void mapSections(GuestMachine& m, unsigned ramAp)
{
    m.mapSection(0, 3, 1);
    m.mapSection(RAM, ramAp, 0);
    m.mmuOn(0x0000000D);
}

void fillRam(GuestMachine& m, uint32_t at, std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words) {
        m.write32(at, w);
        at += 4;
    }
}

}  // namespace

TEST(CpuLoadStore, WordAndByteAddressing)
{
    const struct {
        const char* label;
        uint32_t r0, r1, r2;
        uint32_t outR0, outR1;
    } cases[] = {
        {"ldr_post", 0, RAM + 0x100, 0, 0x11111111, RAM + 0x104},
        {"ldrt_post", 0, RAM + 0x100, 0, 0x11111111, RAM + 0x104},  // MMU off: as LDR
        {"ldr_pre_wb", 0, RAM + 0x100, 0, 0x22222222, RAM + 0x104},
        {"ldr_base_is_rd", 0, RAM + 0x100, 0, 0, RAM + 0x104},
        {"ldr_reg_lsl", 0, RAM + 0x100, 2, 0x33333333, RAM + 0x100},
        {"ldr_reg_sub_post", 0, RAM + 0x108, 0xFFFFFFF8, 0x33333333, RAM + 0x10C},  // r1 - (-8 >> 1)
        {"ldrb_", 0, RAM + 0x110, 0, 0xBB, RAM + 0x110},
        {"ldrh_", 0, RAM + 0x110, 0, 0xDDCC, RAM + 0x110},
        {"ldrsb_", 0, RAM + 0x110, 0, 0xFFFFFFDD, RAM + 0x110},
        {"ldrsh_", 0, RAM + 0x110, 0, 0xFFFFDDCC, RAM + 0x110},
        {"ldrh_post_reg", 0, RAM + 0x110, 0x10, 0xBBAA, RAM + 0x120},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_mem");
        fillRam(m, RAM + 0x100, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0xDDCCBBAA});
        m.setReg(0, c.r0);
        m.setReg(1, c.r1);
        m.setReg(2, c.r2);
        m.runFrom(c.label);
        SCOPED_TRACE(c.label);
        if (std::string(c.label) != "ldr_base_is_rd") {
            EXPECT_EQ(m.reg(0), c.outR0);
        }
        EXPECT_EQ(m.reg(1), c.outR1);
    }
}

TEST(CpuLoadStore, Stores)
{
    GuestMachine m("cpu_mem");
    m.write32(RAM, 0x44332211);
    m.setReg(0, 0x1234ABCD);
    m.setReg(1, RAM);
    m.runFrom("strb_");
    EXPECT_EQ(m.read32(RAM), 0xCD332211u);

    m.setReg(0, RAM + 0x20);
    m.runFrom("str_pc");
    EXPECT_EQ(m.read32(RAM + 0x20), m.sym("str_pc") + 8);

    m.setReg(0, RAM + 0x40);
    m.setReg(2, 0x22222222);
    m.setReg(3, 0x33333333);
    m.runFrom("strd_pre_wb");
    EXPECT_EQ(m.read32(RAM + 0x48), 0x22222222u);
    EXPECT_EQ(m.read32(RAM + 0x4C), 0x33333333u);
    EXPECT_EQ(m.reg(0), RAM + 0x48);
}

TEST(CpuLoadStore, LoadIntoPcInterworks)
{
    GuestMachine m("cpu_mem");
    m.write32(RAM + 0x80, 0x8001);
    m.setReg(13, RAM + 0x80);
    m.startAt("ldr_pc_post");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0x8000u);
    EXPECT_EQ(m.reg(13), RAM + 0x84);
}

TEST(CpuLoadStore, MisalignedAccessesFaultWithoutSideEffects)
{
    const struct {
        const char* label;
        uint32_t r0, r1;
        const char* line;
    } cases[] = {
        {"ldr_wb_misaligned", 0, RAM, "R of 4 bytes to 0xa0000002 failed!\n"},
        {"strh_odd", 0, RAM, "W of 2 bytes to 0xa0000001 failed!\n"},
        {"ldrd_", RAM + 4, 0, "R of 8 bytes to 0xa0000004 failed!\n"},
        {"strd_pre_wb", RAM + 4, 0, "W of 8 bytes to 0xa000000c failed!\n"},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_mem");
        m.setReg(0, c.r0);
        m.setReg(1, c.r1);
        m.setReg(2, 0x2222);
        const std::string err = stderrOf([&] { m.runFrom(c.label); });
        SCOPED_TRACE(c.label);
        EXPECT_EQ(err, c.line);
        EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
        EXPECT_EQ(m.reg(14), m.sym(c.label) + 8);
        EXPECT_EQ(m.cpu->cp15->FSR, 1u);
        EXPECT_EQ(m.cpu->bank_svc.R13, 0u);
        m.setReg(16, 0xD3);  // back to SVC to see its registers
        EXPECT_EQ(m.reg(0), c.r0);
        EXPECT_EQ(m.reg(1), c.r1);
        EXPECT_EQ(m.reg(2), 0x2222u);
        EXPECT_EQ(m.read32(RAM), 0u);
    }
}

TEST(CpuLoadStore, DoublewordLoadFromMultipleOf8)
{
    GuestMachine m("cpu_mem");
    fillRam(m, RAM + 8, {0xAAAA0000, 0xBBBB1111});
    m.setReg(0, RAM + 8);
    m.runFrom("ldrd_");
    EXPECT_EQ(m.reg(2), 0xAAAA0000u);
    EXPECT_EQ(m.reg(3), 0xBBBB1111u);
}

TEST(CpuLoadStore, UserFormsUseUserPermissions)
{
    GuestMachine m("cpu_mem");
    mapSections(m, 1);  // privileged access only
    m.write32(RAM + 0x100, 0x5555);
    m.setReg(1, RAM + 0x100);
    m.runFrom("ldr_post");
    EXPECT_EQ(m.reg(0), 0x5555u);

    m.setReg(0, 0);
    m.setReg(1, RAM + 0x100);
    stderrOf([&] { m.runFrom("ldrt_post"); });
    EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
    EXPECT_EQ(m.cpu->cp15->FSR, 0x0Du);  // section permission, domain 0
    EXPECT_EQ(m.cpu->cp15->FAR, RAM + 0x100);
}

// Each test of this group runs its transfers twice on one machine: the
// second time their blocks are in the direct-access cache, where a transfer
// that lies wholly in one block runs as host copies.
constexpr const char* kPass[] = {"first run", "block cached"};

TEST(CpuBlockTransfer, BaseWriteBackAndOrder)
{
    GuestMachine m("cpu_mem");
    for (const char* pass : kPass) {
        SCOPED_TRACE(pass);
        fillRam(m, RAM + 0x100, {0x10, 0x20, 0x30, 0x40});

        m.setReg(0, RAM + 0x100);
        m.runFrom("ldmia_wb_base_in_list");
        EXPECT_EQ(m.reg(0), RAM + 0x108);  // write-back wins over the loaded 0x10
        EXPECT_EQ(m.reg(1), 0x20u);

        m.setReg(0, RAM + 0x100);
        m.runFrom("ldmib_");
        EXPECT_EQ(m.reg(1), 0x20u);
        EXPECT_EQ(m.reg(2), 0x30u);

        m.setReg(0, RAM + 0x10C);
        m.runFrom("ldmda_");  // lowest register from the lowest address
        EXPECT_EQ(m.reg(1), 0x30u);
        EXPECT_EQ(m.reg(2), 0x40u);

        m.setReg(0, RAM + 0x200);
        m.setReg(1, 0x1111);
        m.runFrom("stmia_wb_base_in_list");
        EXPECT_EQ(m.read32(RAM + 0x200), RAM + 0x200);  // the base as it was
        EXPECT_EQ(m.reg(0), RAM + 0x208);

        m.setReg(0, RAM + 0x300);
        m.runFrom("ldmia_empty_wb");
        EXPECT_EQ(m.reg(0), RAM + 0x300);

        for (unsigned r = 0; r < 4; r++)
            m.setReg(r, 0xA0 + r);
        m.setReg(14, 0xEE);
        m.setReg(13, RAM + 0x400);
        m.runFrom("push_");
        EXPECT_EQ(m.reg(13), RAM + 0x400 - 20);
        const uint32_t want[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xEE};
        for (unsigned i = 0; i < 5; i++)
            EXPECT_EQ(m.read32(RAM + 0x400 - 20 + 4 * i), want[i]) << i;
    }
}

TEST(CpuBlockTransfer, ExceptionReturnWritesBackFirst)
{
    GuestMachine m("cpu_mem");
    fillRam(m, RAM + 0x100, {0x77, 0});
    m.write32(RAM + 0x104, m.sym("idle"));
    m.setReg(13, RAM + 0x100);
    m.setReg(1, 0x80000010);  // N, USR, ARM
    m.runFrom("ldmfd_ret");
    EXPECT_EQ(m.reg(15), m.sym("idle"));
    EXPECT_EQ(m.reg(16), 0x80000010u);
    EXPECT_EQ(m.reg(0), 0x77u);
    EXPECT_EQ(m.cpu->bank_svc.R13, RAM + 0x108);
}

TEST(CpuBlockTransfer, SBitReachesUserRegisters)
{
    GuestMachine m("cpu_mem");
    for (const char* pass : kPass) {
        SCOPED_TRACE(pass);
        m.setReg(16, 0xD0);  // USR: set the user r13, r14
        m.setReg(13, 0x1313);
        m.setReg(14, 0x1414);
        m.setReg(16, 0xD2);  // IRQ
        m.setReg(13, 0xAAAA);
        m.setReg(14, 0xBBBB);
        m.setReg(0, RAM + 0x100);
        m.runFrom("stm_user");
        EXPECT_EQ(m.read32(RAM + 0x100), 0x1313u);
        EXPECT_EQ(m.read32(RAM + 0x104), 0x1414u);

        fillRam(m, RAM + 0x200, {0x2323, 0x2424});
        m.setReg(0, RAM + 0x200);
        m.runFrom("ldm_user");
        EXPECT_EQ(m.reg(13), 0xAAAAu);  // IRQ's own are untouched
        EXPECT_EQ(m.cpu->bank_usr.R13, 0x2323u);
        EXPECT_EQ(m.cpu->bank_usr.R14, 0x2424u);
    }

    GuestMachine f("cpu_mem");
    for (unsigned r = 8; r <= 12; r++)
        f.setReg(r, r);  // the common set, seen from SVC
    f.setReg(16, 0xD1);  // FIQ
    for (unsigned r = 8; r <= 12; r++)
        f.setReg(r, 0xF0 + r);
    f.setReg(0, RAM + 0x100);
    f.runFrom("stm_user_fiq");
    for (unsigned r = 8; r <= 12; r++)
        EXPECT_EQ(f.read32(RAM + 0x100 + 4 * (r - 8)), r) << "r" << r;
}

TEST(CpuBlockTransfer, FaultMidwayKeepsEarlierLoadsAndRestoresBase)
{
    GuestMachine m("cpu_mem");
    mapSections(m, 3);
    const uint32_t end = RAM + 0x100000;  // the next MB is unmapped
    for (const char* pass : kPass) {
        SCOPED_TRACE(pass);  // the words below the next MB cached, not the next MB
        fillRam(m, end - 8, {0x1111, 0x2222});
        for (unsigned r = 2; r <= 4; r++)
            m.setReg(r, 0xC0 + r);
        m.setReg(1, end - 8);
        stderrOf([&] { m.runFrom("ldm_faults_3rd"); });
        EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
        EXPECT_EQ(m.cpu->cp15->FAR, end);
        EXPECT_EQ(m.cpu->cp15->FSR, 5u);
        EXPECT_EQ(m.reg(1), end - 8);  // loaded, then put back
        EXPECT_EQ(m.reg(2), 0x2222u);
        EXPECT_EQ(m.reg(3), 0xC3u);
        EXPECT_EQ(m.reg(4), 0xC4u);
    }

    GuestMachine w("cpu_mem");
    mapSections(w, 3);
    w.setReg(1, end - 4);
    stderrOf([&] { w.runFrom("ldm_faults_wb"); });
    EXPECT_EQ(w.cpu->cp15->FAR, end);
    EXPECT_EQ(w.reg(1), end - 4);  // no write-back
}

TEST(CpuBlockTransfer, LoadedPcIsHeldBackUntilAllAccessesSucceed)
{
    // LDMDA visits pc first; the word for r2 below the mapped RAM faults.
    // The loaded pc (an ARM address with bit 1 set, which would stop the
    // emulation if it were branched to) must not have been taken.
    GuestMachine m("cpu_mem");
    mapSections(m, 3);
    m.write32(RAM, 0x8002);
    m.setReg(1, RAM);
    m.setReg(16, 0x600000D3);
    stderrOf([&] { m.runFrom("ldmda_pc_first"); });
    EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
    EXPECT_EQ(m.cpu->cp15->FAR, RAM - 4);
    EXPECT_EQ(m.reg(17), 0x600000D3u);  // the return state is the LDM's
    EXPECT_EQ(m.reg(14), m.sym("ldmda_pc_first") + 8);
}

TEST(CpuSwap, SwapWordAndByte)
{
    GuestMachine m("cpu_mem");
    m.write32(RAM + 0x10, 0xFFFFFF80);
    m.setReg(1, RAM + 0x10);
    m.setReg(2, 0x12345678);
    m.runFrom("swpb_");
    EXPECT_EQ(m.reg(0), 0x80u);  // zero-extended
    EXPECT_EQ(m.read32(RAM + 0x10), 0xFFFFFF78u);

    m.runFrom("swp_");
    EXPECT_EQ(m.reg(0), 0xFFFFFF78u);
    EXPECT_EQ(m.read32(RAM + 0x10), 0x12345678u);
}

TEST(CpuSwap, WriteFaultLeavesDestination)
{
    GuestMachine m("cpu_mem");
    mapSections(m, 2);  // user read-only
    m.write32(RAM + 0x10, 0x5A5A);
    m.setReg(16, 0x10);  // USR
    m.setReg(0, 0xD0D0);
    m.setReg(1, RAM + 0x10);
    m.setReg(2, 0x1234);
    const std::string err = stderrOf([&] { m.runFrom("swp_"); });
    EXPECT_EQ(err, "W of 4 bytes to 0xa0000010 failed!\n");
    EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
    EXPECT_EQ(m.cpu->cp15->FSR, 0x0Du);
    EXPECT_EQ(m.read32(RAM + 0x10), 0x5A5Au);
    m.setReg(16, 0x10);
    EXPECT_EQ(m.reg(0), 0xD0D0u);
}

// The CPU serves repeated accesses to RAM and ROM from host memory without
// asking the MMU again; these show that nothing observable changes by it.
TEST(CpuDirectAccess, StoredCodeRunsAtOnceUnlessCached)
{
    for (const bool mmu : {false, true}) {
        GuestMachine m("cpu_mem");
        if (mmu)
            mapSections(m, 3);  // non-cacheable sections: fetches go to the bus
        m.setReg(1, RAM + 0x800);
        m.runFrom("smc_rewrite");
        EXPECT_EQ(m.reg(6), 1u) << "MMU " << mmu;
        EXPECT_EQ(m.reg(0), 2u) << "MMU " << mmu;
    }
}

// The ROM's section cacheable, so the code after a CP15 write comes from the
// instruction cache without a translation.
void mapCachedRom(GuestMachine& m)
{
    m.mapSection(RAM, 3, 0);
    m.write32(RAM + 0x4000, 3 << 10 | 1 << 5 | 0x8 | 0x2);  // C, domain 1, section
    m.mmuOn(0x0000000D);
}

TEST(CpuDirectAccess, TlbEntriesStayUntilFlushed)
{
    GuestMachine m("cpu_mem");
    mapCachedRom(m);
    m.write32(RAM + 0x100, 0x1111);
    m.setReg(1, RAM + 0x100);
    m.setReg(5, 0);
    m.setReg(6, RAM + 0x4000 + (RAM >> 20) * 4);
    EXPECT_EQ(stderrOf([&] { m.runFrom("tlb_stale"); }), "R of 4 bytes to 0xa0000100 failed!\n");
    EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
    EXPECT_EQ(m.cpu->cp15->FSR, 0x05u);  // section translation
    m.setReg(16, 0x17);  // ABT: r0 to r7 are shared
    EXPECT_EQ(m.reg(0), 0x1111u);
    EXPECT_EQ(m.reg(4), 0x1111u);
}

TEST(CpuDirectAccess, DomainWritesApplyToTheNextAccess)
{
    GuestMachine m("cpu_mem");
    mapCachedRom(m);
    m.setReg(0, 0x12345678);
    m.setReg(1, RAM + 0x100);
    m.setReg(2, 0x0000000C);  // domain 0 no access, domain 1 (the ROM) manager
    m.setReg(3, 0x5555);
    EXPECT_EQ(stderrOf([&] { m.runFrom("dacr_between"); }), "W of 4 bytes to 0xa0000100 failed!\n");
    EXPECT_EQ(m.cpu->cp15->FSR, 0x09u);  // section domain, domain 0
    EXPECT_EQ(m.read32(RAM + 0x100), 0x12345678u);
}
