// Translation, TLB and instruction cache against page tables in RAM.
#include "MMU.h"
#include "RAM.h"
#include "icache.h"
#include "mem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TTB = 0x4000;  // 16 KB first-level table in RAM at 0

// 8 MB of RAM at 0 holding page tables and pages; an MMU over it.
struct MmuRig {
    std::vector<uint32_t> ram = std::vector<uint32_t>(0x800000 / 4);
    ArmMem* mem = memInit();
    ArmMmu* mmu;

    explicit MmuRig(bool xscale = true)
    {
        ramInit(mem, 0, 0x800000, ram.data());
        mmu = mmuInit(mem, xscale);
    }
    void poke(uint32_t pa, uint32_t v) { ram[pa / 4] = v; }
    uint32_t peek(uint32_t pa) const { return ram[pa / 4]; }
    void l1(uint32_t va, uint32_t desc) { poke(TTB + (va >> 20) * 4, desc); }
    void on(uint32_t dacr = 0x55555555)
    {
        mmuSetDomainCfg(mmu, dacr);
        mmuSetTTP(mmu, TTB);
    }

    struct Result {
        bool ok;
        uint32_t pa;
        unsigned fsr;
        unsigned info;
    };
    Result tr(uint32_t va, bool priv = true, bool write = false)
    {
        uint32_t pa = 0;
        uint_fast8_t fsr = 0, info = 0;
        const bool ok = mmuTranslate(mmu, va, priv, write, &pa, &fsr, &info);
        return {ok, pa, unsigned(fsr), unsigned(info)};
    }
};

uint32_t section(uint32_t pa, unsigned ap, unsigned domain, bool c = false, bool b = false)
{
    return pa | ap << 10 | domain << 5 | c << 3 | b << 2 | 2;
}

TEST(Mmu, OffIsIdentity)
{
    MmuRig r;
    const auto t = r.tr(0x12345678, false, true);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.pa, 0x12345678u);
    EXPECT_EQ(t.info, 0u);
    EXPECT_FALSE(mmuIsOn(r.mmu));
}

TEST(Mmu, DescriptorKindsAndFaultCodes)
{
    MmuRig r;
    r.l1(0x00000000, section(0x00000000, 3, 0));
    r.l1(0x10000000, section(0x00300000, 3, 2, true, true));
    r.l1(0x20000000, 0x00010000 | 5 << 5 | 1);  // coarse table at 0x10000, domain 5
    r.l1(0x30000000, 0x00011000 | 6 << 5 | 3);  // fine table at 0x11000, domain 6
    // Coarse: a small page, a large page (16 repeated entries), an extended small page, a fault.
    r.poke(0x10000 + 1 * 4, 0x00123000 | 0xFF0 | 0x8 | 2);
    for (unsigned i = 16; i < 32; i++)
        r.poke(0x10000 + i * 4, 0x00450000 | 0xFF0 | 1);
    r.poke(0x10000 + 40 * 4, 0x00678000 | 3 << 4 | 3);
    // Fine: a tiny page at index 3, a small page at 8-11.
    r.poke(0x11000 + 3 * 4, 0x00234C00 | 3 << 4 | 3);
    for (unsigned i = 8; i < 12; i++)
        r.poke(0x11000 + i * 4, 0x00567000 | 0xFF0 | 2);
    r.on(0xFFFFFFFF);  // every domain manager

    struct Case {
        uint32_t va;
        bool ok;
        uint32_t paOrFsr;
    };
    const Case cases[] = {
        {0x000ABCDE, true, 0x000ABCDE},  // section
        {0x1001F004, true, 0x0031F004},
        {0x20001ABC, true, 0x00123ABC},  // small page
        {0x2001ABCD, true, 0x0045ABCD},  // large page, 64 KB
        {0x2001F123, true, 0x0045F123},
        {0x20028FF0, true, 0x00678FF0},  // XScale extended small page
        {0x20002000, false, 0x57},       // page translation fault carries the domain
        {0x30000C10, true, 0x00234C10},  // tiny page, 1 KB
        {0x30000BFF, false, 0x67},
        {0x30002345, true, 0x00567345},  // small page in a fine table
        {0x40000000, false, 0x05},       // section translation fault
    };
    for (const Case& c : cases) {
        const auto t = r.tr(c.va);
        EXPECT_EQ(t.ok, c.ok) << std::hex << c.va;
        EXPECT_EQ(c.ok ? t.pa : t.fsr, c.paOrFsr) << std::hex << c.va;
    }
    EXPECT_EQ(r.tr(0x10000000).info, 0x3Fu);  // manager: all rights, C and B
    EXPECT_EQ(r.tr(0x20001000).info, 0x3Du);  // C only
}

TEST(Mmu, CoarseType3WithoutXscaleIsInvalid)
{
    MmuRig r(false);
    r.l1(0, 0x00010000 | 4 << 5 | 1);
    r.poke(0x10000, 0x00678000 | 3 << 4 | 3);
    r.on();
    testing::internal::CaptureStderr();
    const auto t = r.tr(0x10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid coarse page table entry\r\n");
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.fsr, 7u);  // no domain in this status
}

TEST(Mmu, TableBaseWithLowBitsFaults)
{
    MmuRig r;
    mmuSetTTP(r.mmu, 0x00004001);
    EXPECT_EQ(r.tr(0).fsr, 1u);
    EXPECT_EQ(r.tr(0x80000000).fsr, 1u);
}

TEST(Mmu, PermissionMatrix)
{
    // One section per AP in domain 1 (client); S and R as given.
    struct Case {
        unsigned ap;
        bool S, R;
        const char* allowed;  // privileged read, privileged write, user read, user write
    };
    const Case cases[] = {
        {0, false, false, "----"}, {0, true, false, "r---"}, {0, false, true, "r-r-"}, {0, true, true, "r-r-"},
        {1, false, false, "rw--"}, {2, false, false, "rwr-"}, {3, false, false, "rwrw"}, {3, true, true, "rwrw"},
    };
    for (const Case& c : cases) {
        MmuRig r;
        r.l1(0x00100000, section(0x00100000, c.ap, 1));
        mmuSetS(r.mmu, c.S);
        mmuSetR(r.mmu, c.R);
        r.on(1 << 2);
        std::string got;
        for (bool priv : {true, false}) {
            for (bool write : {false, true}) {
                const auto t = r.tr(0x00100010, priv, write);
                got += t.ok ? (write ? 'w' : 'r') : '-';
                EXPECT_EQ(t.fsr, t.ok ? 0u : 0x1Du) << "section permission fault, domain 1";
            }
        }
        EXPECT_EQ(got, c.allowed) << "AP " << c.ap << " S " << c.S << " R " << c.R;
    }
}

TEST(Mmu, DomainAccess)
{
    MmuRig r;
    r.l1(0x00100000, section(0x00100000, 1, 0));
    r.l1(0x00200000, 0x00010000 | 3 << 5 | 1);
    r.poke(0x10000, 0x00300000 | 2);  // small page, AP 0 in every subpage
    r.on(0);                          // every domain: no access
    EXPECT_EQ(r.tr(0x00100000).fsr, 0x09u);
    EXPECT_EQ(r.tr(0x00200000).fsr, 0x3Bu);
    mmuSetDomainCfg(r.mmu, 2 << 6 | 2);  // reserved value 2 also fails
    EXPECT_EQ(r.tr(0x00100000).fsr, 0x09u);
    EXPECT_EQ(r.tr(0x00200000).fsr, 0x3Bu);
    mmuSetDomainCfg(r.mmu, 3 << 6 | 3);  // manager: no permission check, no flush needed
    EXPECT_TRUE(r.tr(0x00100000, false, true).ok);
    EXPECT_TRUE(r.tr(0x00200000, false, true).ok);
    EXPECT_EQ(r.tr(0x00200000).info, 0x3Cu);
}

// Virtual addresses of different megabytes that share one TLB bucket.
std::vector<uint32_t> sameBucketSections(unsigned n)
{
    const auto hash = [](uint32_t a) { return ((a >> 10) ^ (a >> 15) ^ (a >> 20)) & 0x7F; };
    std::vector<uint32_t> out;
    for (uint32_t mb = 1; out.size() < n; mb++)
        if (hash(mb << 20) == hash(1u << 20))
            out.push_back(mb << 20);
    return out;
}

TEST(Mmu, TlbKeepsStaleEntriesAndReplacesAlternately)
{
    MmuRig r;
    const std::vector<uint32_t> va = sameBucketSections(3);
    for (uint32_t v : va)
        r.l1(v, section(0x00100000, 3, 0));
    r.on();
    EXPECT_EQ(r.tr(va[0]).pa, 0x00100000u);
    EXPECT_EQ(r.tr(va[1]).pa, 0x00100000u);
    for (uint32_t v : va)
        r.l1(v, section(0x00200000, 3, 0));  // changed without a flush
    EXPECT_EQ(r.tr(va[1]).pa, 0x00100000u);  // stale
    EXPECT_EQ(r.tr(va[2]).pa, 0x00200000u);  // a miss: fills way 0, evicting va[0]
    EXPECT_EQ(r.tr(va[1]).pa, 0x00100000u);  // still stale
    EXPECT_EQ(r.tr(va[0]).pa, 0x00200000u);  // walked again: evicts va[1]
    EXPECT_EQ(r.tr(va[2]).pa, 0x00200000u);
    r.l1(va[2], section(0x00300000, 3, 0));
    mmuTlbFlush(r.mmu);
    EXPECT_EQ(r.tr(va[2]).pa, 0x00300000u);
}

TEST(Mmu, SmallPageWithMixedPermissionsMapsOneQuarter)
{
    MmuRig r;
    r.l1(0x00100000, 0x00010000 | 1);
    r.poke(0x10000, 0x00500000 | 3 << 10 | 2 << 8 | 1 << 6 | 0 << 4 | 2);
    r.on(1);
    EXPECT_TRUE(r.tr(0x00100C00, false, true).ok);   // quarter 3: AP 3
    EXPECT_FALSE(r.tr(0x00100000, true, false).ok);  // quarter 0: AP 0, S and R clear
    EXPECT_EQ(r.tr(0x00100000).fsr, 0x0Fu);
    r.poke(0x10000, 0x00600000 | 0xFF0 | 2);  // no flush
    EXPECT_EQ(r.tr(0x00100C04).pa, 0x00500C04u);  // quarter 3's own entry is stale
    EXPECT_EQ(r.tr(0x00100404).pa, 0x00600404u);  // quarter 1 had no entry
}

TEST(Mmu, FaultingAccessLeavesItsEntry)
{
    MmuRig r;
    r.l1(0x00100000, section(0x00100000, 1, 0));
    r.on(1);
    EXPECT_EQ(r.tr(0x00100000, false).fsr, 0x0Du);
    r.l1(0x00100000, section(0x00700000, 3, 0));
    EXPECT_EQ(r.tr(0x00100000, true).pa, 0x00100000u);  // the entry made by the fault
}

TEST(MmuDeathTest, WalkOfUnmappedTableStopsUnlessQuiet)
{
    MmuRig r;
    mmuSetTTP(r.mmu, 0x40000000);
    uint32_t pa;
    EXPECT_FALSE(mmuTranslate(r.mmu, 0x1000, true, false, &pa, nullptr, nullptr, true));
    EXPECT_DEATH(r.tr(0x1000), "^Memory read of 4 bytes to PA 0x40000000 fails\n$");
}

TEST(Mmu, DumpMergesContiguousPieces)
{
    MmuRig r;
    r.l1(0x00000000, section(0x00000000, 3, 0, true, true));
    r.l1(0x00100000, section(0x00100000, 3, 0, true, true));
    r.l1(0x00300000, 0x00010000 | 2 << 5 | 1);
    r.poke(0x10000, 0x00800000 | 1 << 10 | 1 << 8 | 2 << 6 | 2 << 4 | 2);
    r.on();
    testing::internal::CaptureStderr();
    mmuDump(r.mmu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "0x00000000 - 0x001fffff -> 0x00000000 - 0x001fffff don0 ap3 c b\n"
              "0x00300000 - 0x003007ff -> 0x00800000 - 0x008007ff don2 ap2    \n"
              "0x00300800 - 0x00300fff -> 0x00800800 - 0x00800fff don2 ap1    \n");
}

// Instruction cache over the same rig. The code "page" is the section at 1 MB.
struct CacheRig : MmuRig {
    icache* ic = icacheInit(mem, mmu);
    uint32_t fetch(uint32_t va, bool priv = true, unsigned sz = 4)
    {
        uint32_t v = 0;
        uint_fast8_t fsr = 0;
        EXPECT_TRUE(icacheFetch(ic, va, sz, priv, &fsr, &v)) << std::hex << va;
        return v;
    }
};

TEST(Icache, NothingIsCachedWithTheMmuOff)
{
    CacheRig r;
    r.poke(0x100000, 0x11111111);
    EXPECT_EQ(r.fetch(0x100000), 0x11111111u);
    r.poke(0x100000, 0x22222222);
    EXPECT_EQ(r.fetch(0x100000), 0x22222222u);
    EXPECT_EQ(r.fetch(0x100002, true, 2), 0x2222u);
}

TEST(Icache, CachedCodeStaysStaleUntilInvalidated)
{
    CacheRig r;
    r.l1(0x00100000, section(0x00100000, 3, 0, true));
    r.l1(0x00200000, section(0x00200000, 3, 0, false));  // not cacheable
    r.on();
    r.poke(0x100040, 0xAAAAAAAA);
    r.poke(0x200040, 0xAAAAAAAA);
    EXPECT_EQ(r.fetch(0x100040), 0xAAAAAAAAu);
    EXPECT_EQ(r.fetch(0x200040), 0xAAAAAAAAu);
    r.poke(0x100040, 0xBBBBBBBB);
    r.poke(0x200040, 0xBBBBBBBB);
    EXPECT_EQ(r.fetch(0x100040), 0xAAAAAAAAu);
    EXPECT_EQ(r.fetch(0x200040), 0xBBBBBBBBu);
    icacheInvalAddr(r.ic, 0x100060);  // another line: no effect
    EXPECT_EQ(r.fetch(0x100040), 0xAAAAAAAAu);
    icacheInvalAddr(r.ic, 0x10005C);
    EXPECT_EQ(r.fetch(0x100040), 0xBBBBBBBBu);
    r.poke(0x100040, 0xCCCCCCCC);
    mmuSetTTP(r.mmu, MMU_DISABLED_TTP);  // lines survive the MMU going off...
    EXPECT_EQ(r.fetch(0x100040), 0xBBBBBBBBu);
    icacheInval(r.ic);  // ...until the whole cache is invalidated
    EXPECT_EQ(r.fetch(0x100040), 0xCCCCCCCCu);
}

TEST(Icache, PrivilegedLinesAreNotUsedByUserFetches)
{
    CacheRig r;
    r.l1(0x00100000, section(0x00100000, 3, 0, true));
    r.l1(0x00200000, section(0x00200000, 1, 0, true));  // privileged only
    r.on(1);
    r.poke(0x100000, 1);
    EXPECT_EQ(r.fetch(0x100000, true), 1u);
    r.poke(0x100000, 2);
    EXPECT_EQ(r.fetch(0x100000, false), 2u);  // refilled as unprivileged
    r.poke(0x100000, 3);
    EXPECT_EQ(r.fetch(0x100000, true), 2u);  // an unprivileged line serves both

    EXPECT_EQ(r.fetch(0x200000, true), 0u);
    uint32_t v;
    uint_fast8_t fsr = 0;
    EXPECT_FALSE(icacheFetch(r.ic, 0x200000, 4, false, &fsr, &v));  // translated again: permission fault
    EXPECT_EQ(fsr, 0x0Du);
}

TEST(Icache, AddressesSixtyFourKilobytesApartShareALine)
{
    CacheRig r;
    r.l1(0x00100000, section(0x00100000, 3, 0, true));
    r.on();
    r.poke(0x100000, 1);
    r.poke(0x110000, 2);
    EXPECT_EQ(r.fetch(0x100000), 1u);
    EXPECT_EQ(r.fetch(0x110000), 2u);
    r.poke(0x100000, 3);
    EXPECT_EQ(r.fetch(0x100000), 3u);  // evicted by the fetch 64 KB away
}

TEST(Icache, MisalignedFetchStaysInsideTheLine)
{
    CacheRig r;
    r.l1(0x00100000, section(0x00100000, 3, 0, true));
    r.on();
    r.poke(0x10001C, 0x12345678);
    EXPECT_EQ(r.fetch(0x10001E), 0x12345678u);  // the fetch ignores bit 1
    EXPECT_EQ(r.fetch(0x10001F, true, 2), 0x1234u);
}

}  // namespace
