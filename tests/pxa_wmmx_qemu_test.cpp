// Wireless MMX against qemu-arm -cpu pxa270: generated single-instruction
// cases (register-to-register SIMD operations, transfers, loads and stores)
// run by the pxa_wmmx_diff guest under qemu and on our CPU with the unit,
// comparing the data registers, wCGR0-3, r4-r7 and the scratch memory.
//
// Left out by construction, where qemu departs from the instruction set
// (the hand-computed vectors cover these): WANDN, the packs, the saturating
// additions and subtractions, WMAC (its carry into the high word), WSAD,
// TMOVMSKH, the flags and wCSSF (never set), anything that writes r15;
// arithmetic shifts by the element width or more and logical shifts by 64 or
// more; alignment by 0 bytes, and WALIGNI offsets above 3 (qemu reads two
// bits of the three); TMIA products that do not fit in 32 bits.
#include "guest.h"
#include "machine.h"
#include "qemu_user.h"
#include "pxa270_WMMX.h"
#include "socPXA.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned CASE_WORDS = 58, RESULT_WORDS = 56;
// Case word offsets
constexpr unsigned C_INSTR = 0, C_FLAGS = 1, C_CORE = 2, C_CGR = 6, C_WR = 10, C_SCRATCH = 42;
constexpr uint32_t FLAG_OFFSETS = 1;  // r4-r7 are offsets into the scratch memory
constexpr unsigned SCRATCH = 64;

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }
    unsigned core() { return 4 + below(4); }  // r4-r7
};

constexpr uint32_t cdp(unsigned cp, unsigned op2, unsigned op1)
{
    return 0xEE000000 | op1 << 20 | cp << 8 | op2 << 5;
}

enum class Form : uint8_t {
    Cdp,      // random wRd, wRn, wRm
    Shift,    // count from wRm's low byte
    ShiftG,   // count from wCGR(CRm - 8)
    AlignI,   // byte offset in op1
    AlignR,   // byte offset from wCGR(op1 - 8)
    Shuf,     // immediate in op1:CRm
    Tmcrr,
    Tmrrc,
    Tmia,     // kind in CRn, coprocessor and op2 pick the destination
    Tbcst,    // width in op2
    Tinsr,
    Textrm,   // width in op1
    Tmovmsk,
    Tmcr,     // wCGR0-3
    Tmrc,
    Load,     // arg: access size
    Store,
    CtrlLoad,  // WLDRW/WSTRW of wCGR0-3
    CtrlStore,
};

struct Tmpl {
    const char* name;
    uint32_t word;
    Form form;
    unsigned arg = 0;
};

// Shift op1: bits 2-3 the element (1 H, 2 W, 3 D), bits 0-1 the kind
// (0 SRA, 1 SLL, 2 SRL, 3 ROR). qemu is exact for counts below these.
unsigned shiftCountLimit(unsigned op1)
{
    switch (op1 & 3) {
    case 0: return 8u << (op1 >> 2);
    case 3: return 256;
    default: return 64;
    }
}

std::vector<Tmpl> templates()
{
    std::vector<Tmpl> t;
    const auto cdps = [&](const char* name, unsigned cp, unsigned op2, std::initializer_list<unsigned> op1s) {
        for (unsigned op1 : op1s)
            t.push_back({name, cdp(cp, op2, op1), Form::Cdp});
    };
    cdps("WOR/WXOR/WAND", 0, 0, {0, 1, 2});
    cdps("WAVG2", 0, 0, {8, 9, 12, 13});
    t.push_back({"WALIGNI", cdp(0, 1, 0), Form::AlignI});
    for (unsigned op1 = 8; op1 < 12; op1++)
        t.push_back({"WALIGNR", cdp(0, 1, op1), Form::AlignR, op1 & 3});
    for (unsigned op1 = 4; op1 < 16; op1++) {
        t.push_back({"WSRA/WSLL/WSRL/WROR", cdp(0, 2, op1), Form::Shift, shiftCountLimit(op1)});
        t.push_back({"WSRA/WSLL/WSRL/WROR G", cdp(1, 2, op1), Form::ShiftG, shiftCountLimit(op1)});
    }
    cdps("WCMPEQ/GTU/GTS", 0, 3, {0, 1, 3, 4, 5, 7, 8, 9, 11});
    cdps("WUNPCKEH/IH", 0, 6, {0, 1, 2, 4, 5, 6, 8, 9, 10});
    cdps("WUNPCKEL/IL", 0, 7, {0, 1, 2, 4, 5, 6, 8, 9, 10});
    cdps("WMUL", 1, 0, {0, 1, 2, 3});
    cdps("WMADD", 1, 0, {8, 10});
    cdps("WMAX/WMIN", 1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    cdps("WADD", 1, 4, {0, 4, 8});
    cdps("WSUB", 1, 5, {0, 4, 8});
    cdps("WACC", 1, 6, {0, 4, 8});
    t.push_back({"WSHUFH", cdp(1, 7, 0), Form::Shuf});
    t.push_back({"TMCRR", 0xEC400000, Form::Tmcrr});
    t.push_back({"TMRRC", 0xEC500000, Form::Tmrrc});
    t.push_back({"TMIA/TMIAPH/TMIAxy", 0xEE200010, Form::Tmia});
    for (unsigned w = 0; w < 3; w++) {
        t.push_back({"TBCST", 0xEE400010 | w << 6, Form::Tbcst, w});
        t.push_back({"TINSR", 0xEE600010 | w << 6, Form::Tinsr, w});
        t.push_back({"TEXTRM", 0xEE100070 | w << 22, Form::Textrm, w});
        if (w != 1)
            t.push_back({"TMOVMSK", 0xEE100030 | w << 22, Form::Tmovmsk, w});
    }
    t.push_back({"TMCR wCGR", 0xEE000110, Form::Tmcr});
    t.push_back({"TMRC wCGR", 0xEE100110, Form::Tmrc});
    for (unsigned size : {1u, 2u, 4u, 8u}) {
        t.push_back({"WLDR", 0xEC100000, Form::Load, size});
        t.push_back({"WSTR", 0xEC000000, Form::Store, size});
    }
    t.push_back({"WLDRW wCGR", 0xFC100100, Form::CtrlLoad, 4});
    t.push_back({"WSTRW wCGR", 0xFC000100, Form::CtrlStore, 4});
    return t;
}

struct Case {
    const char* name;
    uint32_t w[CASE_WORDS];
};

// A load or store of `size` bytes with a random base register, offset and
// indexing whose address lies inside the scratch memory.
uint32_t memoryForm(Rng& rng, Case& c, unsigned size, bool ctrl)
{
    const bool cp1 = size >= 4;
    const uint32_t scale = cp1 ? 4 : 1;
    const unsigned base = rng.core();
    const uint32_t addr = size * rng.below(SCRATCH / size);
    const bool pre = rng.below(2), up = rng.below(2);
    const bool wb = pre ? rng.below(2) : true;
    const uint32_t imm = rng.below(256);
    const uint32_t offset = scale * imm;
    c.w[C_CORE + base - 4] = pre ? (up ? addr - offset : addr + offset) : addr;
    c.w[C_FLAGS] = FLAG_OFFSETS;
    const uint32_t crd = ctrl ? 8 + rng.below(4) : rng.below(16);
    return uint32_t(pre) << 24 | uint32_t(up) << 23 | uint32_t(size == 2 || size == 8) << 22 | uint32_t(wb) << 21 |
           base << 16 | crd << 12 | uint32_t(cp1) << 8 | imm;
}

Case makeCase(Rng& rng, const Tmpl& t)
{
    Case c{t.name, {}};
    for (unsigned i = C_CORE; i < CASE_WORDS; i++)
        c.w[i] = uint32_t(rng.next());
    // Small elements and equal lanes now and then, so that comparisons,
    // extremes and zero results come up.
    for (unsigned r = 0; r < 16; r++)
        switch (rng.below(4)) {
        case 0: c.w[C_WR + 2 * r] &= 0x00FF00FF, c.w[C_WR + 2 * r + 1] &= 0x80018001; break;
        case 1: c.w[C_WR + 2 * r + 1] = c.w[C_WR + 2 * r]; break;
        default: break;
        }
    const unsigned crd = rng.below(16), crn = rng.below(16), crm = rng.below(16);
    uint32_t w = t.word;
    switch (t.form) {
    case Form::Cdp: w |= crn << 16 | crd << 12 | crm; break;
    case Form::Shift:
        w |= crn << 16 | crd << 12 | crm;
        c.w[C_WR + 2 * crm] = (c.w[C_WR + 2 * crm] & ~0xFFu) | rng.below(t.arg);
        break;
    case Form::ShiftG: {
        const unsigned g = rng.below(4);
        w |= crn << 16 | crd << 12 | (8 + g);
        c.w[C_CGR + g] = (c.w[C_CGR + g] & ~0xFFu) | rng.below(t.arg);
        break;
    }
    case Form::AlignI: w |= (1 + rng.below(3)) << 20 | crn << 16 | crd << 12 | crm; break;
    case Form::AlignR:
        w |= crn << 16 | crd << 12 | crm;
        c.w[C_CGR + t.arg] = (c.w[C_CGR + t.arg] & ~7u) | (1 + rng.below(7));
        break;
    case Form::Shuf: w |= rng.below(16) << 20 | crn << 16 | crd << 12 | rng.below(16); break;
    case Form::Tmcrr: w |= rng.core() << 16 | rng.core() << 12 | crm; break;
    case Form::Tmrrc: {
        const unsigned rd = rng.core();
        const unsigned rn = 4 + (rd - 4 + 1 + rng.below(3)) % 4;  // another of r4-r7
        w |= rn << 16 | rd << 12 | crm;
        break;
    }
    case Form::Tmia: {
        static constexpr unsigned kinds[] = {0, 8, 12, 13, 14, 15};
        const unsigned kind = kinds[rng.below(6)], rs = rng.core(), rm = rng.core();
        w |= kind << 16 | rs << 12 | rng.below(2) << 8 | rng.below(8) << 5 | rm;
        if (kind == 0)
            for (unsigned r : {rs, rm})
                c.w[C_CORE + r - 4] = uint32_t(int32_t(int16_t(c.w[C_CORE + r - 4])));
        break;
    }
    case Form::Tbcst: w |= crd << 16 | rng.core() << 12; break;
    case Form::Tinsr: w |= crd << 16 | rng.core() << 12 | rng.below(8 >> t.arg); break;
    case Form::Textrm: w |= crn << 16 | rng.core() << 12 | rng.below(2) << 3 | rng.below(8 >> t.arg); break;
    case Form::Tmovmsk: w |= crn << 16 | rng.core() << 12; break;
    case Form::Tmcr:
    case Form::Tmrc: w |= (8 + rng.below(4)) << 16 | rng.core() << 12; break;
    case Form::Load:
    case Form::Store: w |= 0xE0000000 | memoryForm(rng, c, t.arg, false); break;
    case Form::CtrlLoad:
    case Form::CtrlStore: w |= memoryForm(rng, c, 4, true) & ~0x00400000u; break;
    }
    c.w[C_INSTR] = w;
    return c;
}

using Results = std::vector<uint32_t>;  // RESULT_WORDS per case

std::string elfPath()
{
    std::string p = guestPath("pxa_wmmx_diff");
    return p.replace(p.size() - 4, 4, ".elf");
}

Results runQemu(const std::vector<uint32_t>& blob, size_t n, std::string* err)
{
    const QemuRun run = qemuUserRun(QEMU_ARM, "pxa270", elfPath(), blob.data(), blob.size() * 4);
    if (run.status != 0 || run.out.size() != n * RESULT_WORDS * 4) {
        *err = "qemu-arm exited with " + std::to_string(run.status) + " after " +
               std::to_string(run.out.size() / (RESULT_WORDS * 4)) + " of " + std::to_string(n) + " cases";
        return {};
    }
    Results r(n * RESULT_WORDS);
    memcpy(r.data(), run.out.data(), run.out.size());
    return r;
}

// The same guest loop on our CPU, from RAM at the address it is linked at.
Results runOurs(const std::vector<uint32_t>& blob, size_t n)
{
    MachineConfig cfg;
    cfg.cpuid = CPUID_PXA270;
    cfg.ramSize = 8u << 20;
    GuestMachine m("pxa_wmmx_diff", cfg);
    const std::vector<uint8_t> image = guestImage("pxa_wmmx_diff");
    for (uint32_t at = 0; at < image.size(); at += 4) {
        uint32_t v = 0;
        memcpy(&v, &image[at], std::min<size_t>(4, image.size() - at));
        m.write32(cfg.ramBase + at, v);
    }
    pxa270wmmxInit(m.cpu);
    cpuSetCPAR(m.cpu, 0x3FFF);
    const uint32_t cases = m.sym("wmmx_cases"), out = m.sym("wmmx_out");
    for (size_t i = 0; i < blob.size(); i++)
        m.write32(cases + 4 * uint32_t(i), blob[i]);
    m.setReg(0, cases);
    m.setReg(1, uint32_t(n));
    m.setReg(2, out);
    m.setReg(3, m.sym("wmmx_work"));
    m.setReg(13, cfg.ramBase + cfg.ramSize);
    m.setReg(14, m.sym("wmmx_parked"));
    m.startAt("wmmx_run_cases");
    m.run(400 * n + 1000);
    EXPECT_EQ(m.reg(15), m.sym("wmmx_parked")) << "the guest did not finish (undefined instruction?)";
    Results r(n * RESULT_WORDS);
    for (size_t i = 0; i < r.size(); i++)
        r[i] = m.read32(out + 4 * uint32_t(i));
    return r;
}

std::string hex(uint64_t v, int width = 8)
{
    char b[24];
    snprintf(b, sizeof b, "%0*llx", width, (unsigned long long)v);
    return b;
}

std::string describe(const Case& c, const uint32_t* q, const uint32_t* o)
{
    std::ostringstream s;
    s << c.name << " 0x" << hex(c.w[C_INSTR]) << " differs from qemu-arm\n";
    const auto word = [&](const char* what, unsigned in, unsigned res) {
        s << (q[res] != o[res] ? "* " : "  ") << what << "  in " << hex(c.w[in]) << "  qemu " << hex(q[res])
          << "  ours " << hex(o[res]) << "\n";
    };
    s << "name / case input / qemu / ours, differing words marked\n";
    for (unsigned r = 0; r < 4; r++)
        word(("r" + std::to_string(4 + r)).c_str(), C_CORE + r, r);
    for (unsigned g = 0; g < 4; g++)
        word(("wCGR" + std::to_string(g)).c_str(), C_CGR + g, 4 + g);
    for (unsigned r = 0; r < 32; r++)
        word(("wR" + std::to_string(r / 2) + (r & 1 ? ".hi" : ".lo")).c_str(), C_WR + r, 8 + r);
    for (unsigned b = 0; b < 16; b++)
        word(("scratch+" + std::to_string(4 * b)).c_str(), C_SCRATCH + b, 40 + b);
    return s.str();
}

unsigned envOr(const char* name, unsigned fallback)
{
    const char* v = getenv(name);
    return v ? unsigned(strtoul(v, nullptr, 0)) : fallback;
}

TEST(Pxa270WmmxDifferential, SingleInstructionsMatchQemu)
{
    if (!QEMU_ARM[0] || access(QEMU_ARM, X_OK) != 0)
        GTEST_SKIP() << "qemu-arm is not installed: the differential test against it is skipped";
    const unsigned seed = envOr("ORVEX_WMMX_DIFF_SEED", 0x3121);
    const unsigned count = envOr("ORVEX_WMMX_DIFF_COUNT", 4000);
    const std::vector<Tmpl> tmpls = templates();
    Rng rng{uint64_t(seed) << 32 | 0x51ED270F};
    std::vector<Case> cases;
    std::vector<uint32_t> blob;
    // Every template once, then random ones.
    for (unsigned i = 0; i < count; i++) {
        cases.push_back(makeCase(rng, tmpls[i < tmpls.size() ? i : rng.below(unsigned(tmpls.size()))]));
        blob.insert(blob.end(), std::begin(cases.back().w), std::end(cases.back().w));
    }

    std::string err;
    const Results ref = runQemu(blob, cases.size(), &err);
    ASSERT_FALSE(ref.empty()) << err;
    const Results ours = runOurs(blob, cases.size());
    unsigned bad = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const uint32_t *q = &ref[i * RESULT_WORDS], *o = &ours[i * RESULT_WORDS];
        if (!memcmp(q, o, RESULT_WORDS * 4))
            continue;
        if (getenv("ORVEX_WMMX_DIFF_LIST"))
            fprintf(stderr, "DIFF %s 0x%08x\n", cases[i].name, cases[i].w[C_INSTR]);
        if (++bad <= 3)
            ADD_FAILURE() << "case " << i << " of seed 0x" << std::hex << seed << ": " << describe(cases[i], q, o);
    }
    EXPECT_EQ(bad, 0u) << bad << " of " << count << " cases differ";
}

}  // namespace
