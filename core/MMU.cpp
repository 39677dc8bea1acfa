// ARMv5 MMU. The TLB holds 128 buckets of two ways, indexed by a XOR hash of
// address bits; the most recently hit way is probed first and the ways of a
// bucket are refilled alternately. Entries are made before the domain and
// permission checks, so a faulting access leaves its entry behind, and the
// TLB is only ever flushed whole (table base write, c8 operations). Domain
// access is checked on every access, so DACR writes need no flush.
//
// The CPU keeps the outcome of successful translations beside its direct
// pointers (cpuPrvMemOpEx, cpuPrvFetch) and reuses it without asking again.
// That is exact as long as a repeated lookup would hit the same entry first
// and change nothing, so everything that could make it differ is announced
// to the bus (memDirectChanged): a TLB fill or flush, a hit on a bucket's second
// way (the probe order changes), and the domain, S and R settings.
#include "MMU.h"

#include "util.h"

#include <cstdio>

// First-level descriptor types (bits 1-0).
enum : uint32_t { L1_FAULT = 0, L1_COARSE = 1, L1_SECTION = 2, L1_FINE = 3 };
// Second-level descriptor types (bits 1-0).
enum : uint32_t { L2_FAULT = 0, L2_LARGE = 1, L2_SMALL = 2, L2_TINY_OR_EXT = 3 };

// Fault status codes (bits 3-0 of the FSR).
enum : uint_fast8_t {
    FSR_TABLE_BASE = 1,
    FSR_SECTION_TRANSLATION = 5,
    FSR_PAGE_TRANSLATION = 7,
    FSR_SECTION_DOMAIN = 9,
    FSR_PAGE_DOMAIN = 11,
    FSR_SECTION_PERMISSION = 13,
    FSR_PAGE_PERMISSION = 15,
};

// Domain access control values.
enum : uint32_t { DOMAIN_NO_ACCESS = 0, DOMAIN_CLIENT = 1, DOMAIN_MANAGER = 3 };

struct ArmPrvTlb {
    uint32_t pa, va, sz;  // sz 0: empty
    uint8_t ap : 2;
    uint8_t domain : 4;
    uint8_t c : 1;
    uint8_t b : 1;
    bool section;  // made from a section descriptor (selects the fault codes)
};

struct ArmMmu {
    ArmMem* mem;
    uint32_t transTablPA;
    bool S, R;
    bool xscale;
    uint16_t readPos[MMU_TLB_BUCKET_NUM];
    uint16_t replPos[MMU_TLB_BUCKET_NUM];
    ArmPrvTlb tlb[MMU_TLB_BUCKET_NUM][MMU_TLB_BUCKET_SIZE];
    uint32_t domainCfg;
};

ArmMmu* mmuInit(ArmMem* mem, bool xscaleMode)
{
    ArmMmu* mmu = unitAlloc<ArmMmu>("cannot alloc MMU");
    mmu->mem = mem;
    mmu->transTablPA = MMU_DISABLED_TTP;
    mmu->xscale = xscaleMode;
    return mmu;
}

bool mmuIsOn(ArmMmu* mmu) { return mmu->transTablPA != MMU_DISABLED_TTP; }

void mmuTlbFlush(ArmMmu* mmu)
{
    memDirectChanged(mmu->mem);
    for (unsigned i = 0; i < MMU_TLB_BUCKET_NUM; i++) {
        for (ArmPrvTlb& e : mmu->tlb[i])
            e.sz = 0;
        mmu->readPos[i] = 0;
        mmu->replPos[i] = 0;
    }
}

void mmuSetTTP(ArmMmu* mmu, uint32_t ttp)
{
    mmuTlbFlush(mmu);
    mmu->transTablPA = ttp;
}

void mmuSetS(ArmMmu* mmu, bool on)
{
    mmu->S = on;
    memDirectChanged(mmu->mem);
}

void mmuSetR(ArmMmu* mmu, bool on)
{
    mmu->R = on;
    memDirectChanged(mmu->mem);
}

void mmuSetDomainCfg(ArmMmu* mmu, uint32_t val)
{
    mmu->domainCfg = val;
    memDirectChanged(mmu->mem);
}
uint32_t mmuGetDomainCfg(ArmMmu* mmu) { return mmu->domainCfg; }

static unsigned mmuPrvHash(uint32_t adr) { return ((adr >> 10) ^ (adr >> 15) ^ (adr >> 20)) & (MMU_TLB_BUCKET_NUM - 1); }

static bool mmuPrvReadDesc(ArmMmu* mmu, uint32_t pa, bool quiet, uint32_t* desc)
{
    return memAccess(mmu->mem, pa, 4, MEM_ACCESS_TYPE_READ | (quiet ? MEM_ACCCESS_FLAG_NOERROR : 0), desc);
}

// Access permission of a large or small page: four subpage fields in bits
// 11-4. When all four agree the entry maps the whole page; otherwise it maps
// only the accessed quarter, with that quarter's permission.
static void mmuPrvSubpages(ArmPrvTlb* e, uint32_t desc, unsigned subpage)
{
    const uint32_t aps = (desc >> 4) & 0xFF;
    const uint32_t ap = (aps >> (2 * subpage)) & 3;
    e->ap = ap;
    if (aps != ap * 0x55) {
        e->sz /= 4;
        e->va += subpage * e->sz;
        e->pa += subpage * e->sz;
    }
}

// Walks the page tables for `adr`; fills `e` or returns the fault status.
static uint_fast8_t mmuPrvWalk(ArmMmu* mmu, uint32_t adr, bool quiet, ArmPrvTlb* e)
{
    uint32_t l1;
    if (mmu->transTablPA & 3)
        return FSR_TABLE_BASE;
    if (!mmuPrvReadDesc(mmu, mmu->transTablPA + (adr >> 20) * 4, quiet, &l1))
        return FSR_SECTION_TRANSLATION;

    const uint32_t domain = (l1 >> 5) & 0xF;
    e->domain = domain;
    e->c = (l1 >> 3) & 1;
    e->b = (l1 >> 2) & 1;
    uint32_t l2Addr;
    switch (l1 & 3) {
    case L1_FAULT:
        return FSR_SECTION_TRANSLATION;
    case L1_SECTION:
        e->va = adr & 0xFFF00000;
        e->pa = l1 & 0xFFF00000;
        e->sz = 0x100000;
        e->ap = (l1 >> 10) & 3;
        e->section = true;
        return 0;
    case L1_COARSE:
        l2Addr = (l1 & ~0x3FFu) | ((adr >> 10) & 0x3FC);
        break;
    default:  // L1_FINE
        l2Addr = (l1 & ~0xFFFu) | ((adr >> 8) & 0xFFC);
        break;
    }

    uint32_t l2;
    const uint_fast8_t pageFault = FSR_PAGE_TRANSLATION | domain << 4;
    if (!mmuPrvReadDesc(mmu, l2Addr, quiet, &l2))
        return pageFault;
    e->section = false;
    e->c = (l2 >> 3) & 1;
    e->b = (l2 >> 2) & 1;
    switch (l2 & 3) {
    case L2_FAULT:
        return pageFault;
    case L2_LARGE:
        e->va = adr & ~0xFFFFu;
        e->pa = l2 & ~0xFFFFu;
        e->sz = 0x10000;
        mmuPrvSubpages(e, l2, (adr >> 14) & 3);
        return 0;
    case L2_SMALL:
        e->va = adr & ~0xFFFu;
        e->pa = l2 & ~0xFFFu;
        e->sz = 0x1000;
        mmuPrvSubpages(e, l2, (adr >> 10) & 3);
        return 0;
    default:  // L2_TINY_OR_EXT
        if ((l1 & 3) == L1_FINE) {  // tiny page
            e->va = adr & ~0x3FFu;
            e->pa = l2 & ~0x3FFu;
            e->sz = 0x400;
        } else if (mmu->xscale) {  // XScale extended small page; TEX and the rest are ignored
            e->va = adr & ~0xFFFu;
            e->pa = l2 & ~0xFFFu;
            e->sz = 0x1000;
        } else {
            fputs("invalid coarse page table entry\r\n", stderr);
            return FSR_PAGE_TRANSLATION;
        }
        e->ap = (l2 >> 4) & 3;
        return 0;
    }
}

static ArmPrvTlb* mmuPrvLookup(ArmMmu* mmu, uint32_t adr, bool quiet, uint_fast8_t* fsr)
{
    const unsigned bucket = mmuPrvHash(adr);
    ArmPrvTlb* ways = mmu->tlb[bucket];
    const unsigned first = mmu->readPos[bucket];
    if (adr - ways[first].va < ways[first].sz)
        return &ways[first];
    if (adr - ways[first ^ 1].va < ways[first ^ 1].sz) {
        mmu->readPos[bucket] = first ^ 1;
        memDirectChanged(mmu->mem);
        return &ways[first ^ 1];
    }

    ArmPrvTlb walked{};
    memDirectChanged(mmu->mem);
    *fsr = mmuPrvWalk(mmu, adr, quiet, &walked);
    if (*fsr)
        return nullptr;
    const unsigned way = mmu->replPos[bucket];
    ways[way] = walked;
    mmu->readPos[bucket] = way;
    mmu->replPos[bucket] = way ^ 1;
    return &ways[way];
}

// Mapping bits of an access permission, for a client domain.
static uint_fast8_t mmuPrvApRights(const ArmMmu* mmu, unsigned ap)
{
    switch (ap) {
    case 0: return (mmu->R ? MMU_MAPPING_UR : 0) | (mmu->S || mmu->R ? MMU_MAPPING_SR : 0);
    case 1: return MMU_MAPPING_SR | MMU_MAPPING_SW;
    case 2: return MMU_MAPPING_UR | MMU_MAPPING_SR | MMU_MAPPING_SW;
    default: return MMU_MAPPING_UR | MMU_MAPPING_UW | MMU_MAPPING_SR | MMU_MAPPING_SW;
    }
}

bool mmuTranslate(ArmMmu* mmu, uint32_t adr, bool priviledged, bool write, uint32_t* paP, uint_fast8_t* fsrP,
                  uint_fast8_t* mappingInfoP, bool quiet)
{
    if (!mmuIsOn(mmu)) {
        *paP = adr;
        if (mappingInfoP)
            *mappingInfoP = 0;
        return true;
    }

    uint_fast8_t fsr = 0;
    const ArmPrvTlb* e = mmuPrvLookup(mmu, adr, quiet, &fsr);
    uint_fast8_t rights = 0;
    if (e) {
        const uint32_t domainAccess = (mmu->domainCfg >> (2 * e->domain)) & 3;
        if (domainAccess == DOMAIN_MANAGER) {
            rights = MMU_MAPPING_UR | MMU_MAPPING_UW | MMU_MAPPING_SR | MMU_MAPPING_SW;
        } else if (domainAccess != DOMAIN_CLIENT) {
            fsr = (e->section ? FSR_SECTION_DOMAIN : FSR_PAGE_DOMAIN) | e->domain << 4;
        } else {
            rights = mmuPrvApRights(mmu, e->ap);
            const uint_fast8_t need = priviledged ? (write ? MMU_MAPPING_SW : MMU_MAPPING_SR)
                                                  : (write ? MMU_MAPPING_UW : MMU_MAPPING_UR);
            if (!(rights & need))
                fsr = (e->section ? FSR_SECTION_PERMISSION : FSR_PAGE_PERMISSION) | e->domain << 4;
        }
    }
    if (fsr) {
        if (fsrP)
            *fsrP = fsr;
        return false;
    }
    *paP = adr - e->va + e->pa;
    if (mappingInfoP)
        *mappingInfoP = rights | (e->c ? MMU_MAPPING_CACHEABLE : 0) | (e->b ? MMU_MAPPING_BUFFERABLE : 0);
    return true;
}

// The debug dump: every mapped piece in virtual-address order, contiguous
// pieces with the same attributes merged into one line.
struct MmuDumpRun {
    bool open;
    uint32_t va, pa, len;
    unsigned domain, ap;
    bool c, b;
};

static void mmuPrvDumpUpdate(MmuDumpRun* run, bool valid, uint32_t va, uint32_t pa, uint32_t len, unsigned domain,
                             unsigned ap, bool c, bool b)
{
    if (run->open && valid && run->va + run->len == va && run->pa + run->len == pa && run->domain == domain &&
        run->ap == ap && run->c == c && run->b == b) {
        run->len += len;
        return;
    }
    if (run->open)
        fprintf(stderr, "0x%08x - 0x%08x -> 0x%08x - 0x%08x don%u ap%u %c %c\n", (unsigned)run->va,
               (unsigned)(run->va + run->len - 1), (unsigned)run->pa, (unsigned)(run->pa + run->len - 1), run->domain,
               run->ap, run->c ? 'c' : ' ', run->b ? 'b' : ' ');
    *run = MmuDumpRun{valid, va, pa, len, domain, ap, c, b};
}

// One second-level entry covering [va, va + step): emitted in pieces of the
// page's subpage granule, each with its own permission.
static void mmuPrvDumpL2(ArmMmu* mmu, MmuDumpRun* run, uint32_t va, uint32_t step, bool fine, uint32_t l2,
                         unsigned domain)
{
    const bool c = (l2 >> 3) & 1, b = (l2 >> 2) & 1;
    uint32_t pageMask, subpageShift;
    switch (l2 & 3) {
    case L2_FAULT:
        mmuPrvDumpUpdate(run, false, va, 0, step, 0, 0, false, false);
        return;
    case L2_LARGE: pageMask = 0xFFFF; subpageShift = 14; break;
    case L2_SMALL: pageMask = 0xFFF; subpageShift = 10; break;
    default:
        if (!fine && !mmu->xscale) {
            mmuPrvDumpUpdate(run, false, va, 0, step, 0, 0, false, false);
            return;
        }
        pageMask = fine ? 0x3FF : 0xFFF;
        mmuPrvDumpUpdate(run, true, va, (l2 & ~pageMask) | (va & pageMask), step, domain, (l2 >> 4) & 3, c, b);
        return;
    }
    const uint32_t piece = step < (1u << subpageShift) ? step : (1u << subpageShift);
    for (uint32_t off = 0; off < step; off += piece) {
        const uint32_t v = va + off;
        const unsigned ap = (l2 >> (4 + 2 * ((v >> subpageShift) & 3))) & 3;
        mmuPrvDumpUpdate(run, true, v, (l2 & ~pageMask) | (v & pageMask), piece, domain, ap, c, b);
    }
}

void mmuDump(ArmMmu* mmu)
{
    MmuDumpRun run{};
    for (uint32_t i = 0; i < 4096; i++) {
        const uint32_t va = i << 20;
        uint32_t l1 = 0;
        if (!mmuIsOn(mmu) || !mmuPrvReadDesc(mmu, mmu->transTablPA + i * 4, true, &l1))
            l1 = 0;
        const unsigned domain = (l1 >> 5) & 0xF;
        switch (l1 & 3) {
        case L1_FAULT:
            mmuPrvDumpUpdate(&run, false, va, 0, 0x100000, 0, 0, false, false);
            break;
        case L1_SECTION:
            mmuPrvDumpUpdate(&run, true, va, l1 & 0xFFF00000, 0x100000, domain, (l1 >> 10) & 3, (l1 >> 3) & 1,
                             (l1 >> 2) & 1);
            break;
        default: {
            const bool fine = (l1 & 3) == L1_FINE;
            const uint32_t entries = fine ? 1024 : 256, step = fine ? 0x400 : 0x1000;
            const uint32_t table = l1 & (fine ? ~0xFFFu : ~0x3FFu);
            for (uint32_t j = 0; j < entries; j++) {
                uint32_t l2 = 0;
                if (!mmuPrvReadDesc(mmu, table + j * 4, true, &l2))
                    l2 = 0;
                mmuPrvDumpL2(mmu, &run, va + j * step, step, fine, l2, domain);
            }
            break;
        }
        }
    }
    mmuPrvDumpUpdate(&run, false, 0, 0, 0, 0, 0, false, false);
}
