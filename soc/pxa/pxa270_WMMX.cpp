// Intel Wireless MMX on the PXA27x, as coprocessors 0 and 1. The encodings
// are those the standard assemblers emit (arm-none-eabi-as -mcpu=iwmmxt):
// the SIMD operations are CDPs selected by coprocessor, op2 and op1; the
// transfers to and from core registers MCR/MRC and MCRR/MRRC; the loads and
// stores LDC/STC, with the control-register forms in the unconditional
// space of coprocessor 1.
//
// Flags: an operation that writes flags replaces wCASF, one field per result
// element with N and Z of the stored element (the averages report Z only).
// Additions and subtractions add C, the unsigned carry out (for
// subtractions: no borrow), and V: the signed overflow for the wrapping
// forms, the top bit of an unsaturated result for the unsigned-saturating
// ones, never for the signed-saturating ones. Saturation is sticky in wCSSF,
// one bit per element at its lowest byte lane.
//
// Shift counts are the low byte of wRm or wCGRn; a logical shift by at least
// the element width gives 0 and an arithmetic one fills with the sign, while
// rotates take the count modulo the width.
#include "pxa270_WMMX.h"

#include "CPU.h"
#include "util.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

union REG64 {
    uint64_t v64;
    int64_t s64;
    uint32_t v32[2];
    int32_t s32[2];
    uint16_t v16[4];
    int16_t s16[4];
    uint8_t v8[8];
    int8_t s8[8];
};

struct Pxa270wmmx {
    REG64 wR[16];
    uint32_t wCGR[4];
    uint32_t wCASF;
    uint8_t wCon;
    uint8_t wCSSF;
};

static constexpr uint32_t WCID = 0x69051000;

// wCon
static constexpr uint8_t WCON_CUP = 1;  // control registers updated
static constexpr uint8_t WCON_MUP = 2;  // data registers updated

// Control registers by number (TMCR/TMRC CRn, WLDRW/WSTRW of wCx CRd).
static constexpr unsigned CR_WCID = 0;
static constexpr unsigned CR_WCON = 1;
static constexpr unsigned CR_WCSSF = 2;
static constexpr unsigned CR_WCASF = 3;
static constexpr unsigned CR_WCGR0 = 8;
static constexpr unsigned CR_WCGR3 = 11;

// The flags of one element, in the top nibble of its wCASF field.
static constexpr uint32_t FLAG_N = 8;
static constexpr uint32_t FLAG_Z = 4;
static constexpr uint32_t FLAG_C = 2;
static constexpr uint32_t FLAG_V = 1;

static constexpr uint32_t CPSR_FLAGS = 0xF0000000;

static void pxa270wmmxPrvDataRegsChanged(Pxa270wmmx* w)
{
    w->wCon |= WCON_MUP;
}

static void pxa270wmmxPrvControlRegsChanged(Pxa270wmmx* w)
{
    w->wCon |= WCON_CUP;
}

// Core-register writes: r15 as the destination takes only the NZCV flags.
static void pxa270wmmxPrvSetCoreReg(ArmCpu* cpu, uint8_t reg, uint32_t val)
{
    if (reg == 15) {
        const uint32_t cpsr = cpuGetRegExternal(cpu, ARM_REG_NUM_CPSR);
        cpuSetReg(cpu, ARM_REG_NUM_CPSR, (cpsr & ~CPSR_FLAGS) | (val & CPSR_FLAGS));
    } else
        cpuSetReg(cpu, reg, val);
}

// ---- SIMD elements ----

template <unsigned W>
constexpr uint64_t LANE_MASK = W == 64 ? ~uint64_t(0) : (uint64_t(1) << (W % 64)) - 1;
template <unsigned W>
constexpr unsigned NUM_LANES = 64 / W;

// Element i of v, zero- or sign-extended.
template <unsigned W>
static uint64_t pxa270wmmxPrvU(uint64_t v, unsigned i)
{
    return v >> (W * i % 64) & LANE_MASK<W>;
}

template <unsigned W>
static int64_t pxa270wmmxPrvS(uint64_t v, unsigned i)
{
    const uint64_t u = pxa270wmmxPrvU<W>(v, i);
    if constexpr (W == 64)
        return int64_t(u);
    else
        return int64_t(u ^ (uint64_t(1) << (W - 1))) - (int64_t(1) << (W - 1));
}

// What one SIMD operation produces: the result, its wCASF fields and the
// wCSSF bits of the elements that saturated.
struct DpOut {
    uint64_t v;
    uint32_t casf;
    uint8_t cssf;
};

// Builds a result element by element.
template <unsigned W>
struct Lanes : DpOut {
    static constexpr unsigned fieldShift(unsigned i) { return (i + 1) * (32 / NUM_LANES<W>) - 4; }
    static uint32_t nz(uint64_t x)
    {
        x &= LANE_MASK<W>;
        return (x >> (W - 1) ? FLAG_N : 0) | (x ? 0 : FLAG_Z);
    }
    void put(unsigned i, uint64_t x) { v |= (x & LANE_MASK<W>) << (W * i % 64); }
    void flags(unsigned i, uint32_t f) { casf |= f << fieldShift(i); }
    void putNZ(unsigned i, uint64_t x)
    {
        put(i, x);
        flags(i, nz(x));
    }
    void saturated(unsigned i) { cssf |= uint8_t(1u << (i * W / 8)); }
};

// Runs f<W> for the element width that `code` names (0 bytes, 1 halfwords,
// 2 words, 3 doublewords), up to MAXW; wider codes are undefined.
template <unsigned MAXW, typename F>
static bool pxa270wmmxPrvForWidth(unsigned code, F f)
{
    switch (code) {
    case 0: return f.template operator()<8>();
    case 1: return f.template operator()<16>();
    case 2:
        if constexpr (MAXW >= 32)
            return f.template operator()<32>();
        return false;
    case 3:
        if constexpr (MAXW >= 64)
            return f.template operator()<64>();
        return false;
    default: return false;
    }
}

// ---- SIMD operations (CDP) ----

// The operands of one operation: wRn, wRm and wRd as they were, the op1 and
// CRm fields (CRm also selects wCGRn or is part of an immediate).
struct DpIn {
    uint64_t n, m, d;
    uint8_t op1, CRm;
    const uint32_t* wCGR;
};

using DpF = bool (*)(const DpIn& in, DpOut& out);

// WOR, WXOR, WAND, WANDN
static bool pxa270wmmxPrvLogic(const DpIn& in, DpOut& out)
{
    uint64_t v;
    switch (in.op1) {
    case 0: v = in.n | in.m; break;
    case 1: v = in.n ^ in.m; break;
    case 2: v = in.n & in.m; break;
    default: v = in.n & ~in.m; break;
    }
    Lanes<64> r{};
    r.putNZ(0, v);
    out = r;
    return true;
}

// WAVG2B/H{R}: unsigned averages, rounded up with op1 bit 0.
static bool pxa270wmmxPrvAvg2(const DpIn& in, DpOut& out)
{
    const unsigned round = in.op1 & 1;
    return pxa270wmmxPrvForWidth<16>(in.op1 >> 2 & 1, [&]<unsigned W>() {
        Lanes<W> r{};
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const uint64_t x = (pxa270wmmxPrvU<W>(in.n, i) + pxa270wmmxPrvU<W>(in.m, i) + round) >> 1;
            r.put(i, x);
            r.flags(i, x ? 0 : FLAG_Z);
        }
        out = r;
        return true;
    });
}

// WALIGNI (byte offset op1) and WALIGNR0-3 (offset from wCGR0-3): eight
// bytes of the 16-byte value wRm:wRn from that offset.
static bool pxa270wmmxPrvAlign(const DpIn& in, DpOut& out)
{
    const unsigned k = in.op1 < 8 ? in.op1 : in.wCGR[in.op1 & 3] & 7;
    out.v = k ? in.n >> (8 * k) | in.m << (64 - 8 * k) : in.n;
    return true;
}

// WSRA, WSLL, WSRL, WROR of halfwords, words or the doubleword (op1 bits
// 2-3) by `count`.
static bool pxa270wmmxPrvShiftBy(const DpIn& in, unsigned count, DpOut& out)
{
    const unsigned kind = in.op1 & 3;
    return pxa270wmmxPrvForWidth<64>(in.op1 >> 2, [&]<unsigned W>() {
        Lanes<W> r{};
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const uint64_t u = pxa270wmmxPrvU<W>(in.n, i);
            const unsigned rot = count % W;
            uint64_t x;
            switch (kind) {
            case 0: x = uint64_t(pxa270wmmxPrvS<W>(in.n, i) >> std::min(count, W - 1)); break;
            case 1: x = count >= W ? 0 : u << count; break;
            case 2: x = count >= W ? 0 : u >> count; break;
            default: x = rot ? u >> rot | u << (W - rot) : u; break;
            }
            r.putNZ(i, x);
        }
        out = r;
        return true;
    });
}

static bool pxa270wmmxPrvShift(const DpIn& in, DpOut& out)
{
    return pxa270wmmxPrvShiftBy(in, in.m & 0xFF, out);
}

// The G forms name wCGR0-3 in CRm as the register numbers 8-11 that the
// assemblers encode; 0-3 are taken alike.
static bool pxa270wmmxPrvShiftG(const DpIn& in, DpOut& out)
{
    if ((in.CRm & 4) || in.CRm > CR_WCGR3)
        return false;
    return pxa270wmmxPrvShiftBy(in, in.wCGR[in.CRm & 3] & 0xFF, out);
}

// WCMPEQ, WCMPGTU, WCMPGTS (op1 bits 0-1: 0, 1, 3)
static bool pxa270wmmxPrvCmp(const DpIn& in, DpOut& out)
{
    const unsigned kind = in.op1 & 3;
    return pxa270wmmxPrvForWidth<32>(in.op1 >> 2, [&]<unsigned W>() {
        Lanes<W> r{};
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const uint64_t a = pxa270wmmxPrvU<W>(in.n, i), b = pxa270wmmxPrvU<W>(in.m, i);
            const bool t = kind == 0   ? a == b
                           : kind == 1 ? a > b
                                       : pxa270wmmxPrvS<W>(in.n, i) > pxa270wmmxPrvS<W>(in.m, i);
            r.putNZ(i, t ? LANE_MASK<W> : 0);
        }
        out = r;
        return true;
    });
}

// WPACKHUS/SS, WPACKWUS/SS, WPACKDUS/SS: wRn's then wRm's signed elements,
// saturated to half their width, unsigned (op1 bit 1 clear) or signed.
static bool pxa270wmmxPrvPack(const DpIn& in, DpOut& out)
{
    const bool sgn = in.op1 & 2;
    return pxa270wmmxPrvForWidth<64>(in.op1 >> 2, [&]<unsigned W>() {
        if constexpr (W == 8)
            return false;
        else {
            constexpr unsigned H = W / 2, L = NUM_LANES<W>;
            const int64_t lo = sgn ? -(int64_t(1) << (H - 1)) : 0;
            const int64_t hi = sgn ? (int64_t(1) << (H - 1)) - 1 : int64_t(LANE_MASK<H>);
            Lanes<H> r{};
            for (unsigned j = 0; j < 2 * L; j++) {
                const int64_t s = pxa270wmmxPrvS<W>(j < L ? in.n : in.m, j % L);
                const int64_t x = std::clamp(s, lo, hi);
                if (x != s)
                    r.saturated(j);
                r.putNZ(j, uint64_t(x));
            }
            out = r;
            return true;
        }
    });
}

// WUNPCKEU/ES (op1 bits 0-1: 0 zero-, 2 sign-extended) and WUNPCKI (1) of
// the high or low half.
static bool pxa270wmmxPrvUnpack(const DpIn& in, bool high, DpOut& out)
{
    const unsigned kind = in.op1 & 3;
    return pxa270wmmxPrvForWidth<32>(in.op1 >> 2, [&]<unsigned W>() {
        constexpr unsigned L = NUM_LANES<W> / 2;
        const unsigned from = high ? L : 0;
        if (kind == 1) {
            Lanes<W> r{};
            for (unsigned i = 0; i < L; i++) {
                r.putNZ(2 * i, pxa270wmmxPrvU<W>(in.n, from + i));
                r.putNZ(2 * i + 1, pxa270wmmxPrvU<W>(in.m, from + i));
            }
            out = r;
        } else {
            Lanes<2 * W> r{};
            for (unsigned i = 0; i < L; i++)
                r.putNZ(i, kind == 2 ? uint64_t(pxa270wmmxPrvS<W>(in.n, from + i)) : pxa270wmmxPrvU<W>(in.n, from + i));
            out = r;
        }
        return true;
    });
}

// WUNPCKEL, WUNPCKIL
static bool pxa270wmmxPrvUnpackLow(const DpIn& in, DpOut& out)
{
    return pxa270wmmxPrvUnpack(in, false, out);
}

// WUNPCKEH, WUNPCKIH
static bool pxa270wmmxPrvUnpackHigh(const DpIn& in, DpOut& out)
{
    return pxa270wmmxPrvUnpack(in, true, out);
}

static int64_t pxa270wmmxPrvHalfProduct(const DpIn& in, unsigned i, bool sgn)
{
    if (sgn)
        return pxa270wmmxPrvS<16>(in.n, i) * pxa270wmmxPrvS<16>(in.m, i);
    return int64_t(pxa270wmmxPrvU<16>(in.n, i) * pxa270wmmxPrvU<16>(in.m, i));
}

// WMULUL, WMULUM, WMULSL, WMULSM: op1 bit 1 signed, bit 0 the high half.
static bool pxa270wmmxPrvMul(const DpIn& in, DpOut& out)
{
    Lanes<16> r{};
    for (unsigned i = 0; i < 4; i++) {
        const int64_t p = pxa270wmmxPrvHalfProduct(in, i, in.op1 & 2);
        r.put(i, uint64_t(in.op1 & 1 ? p >> 16 : p));
    }
    out = r;
    return true;
}

// WMACU{Z}, WMACS{Z}: op1 bit 1 signed, bit 0 starts from 0.
static bool pxa270wmmxPrvMac(const DpIn& in, DpOut& out)
{
    uint64_t acc = in.op1 & 1 ? 0 : in.d;
    for (unsigned i = 0; i < 4; i++)
        acc += uint64_t(pxa270wmmxPrvHalfProduct(in, i, in.op1 & 2));
    out.v = acc;
    return true;
}

// WMADDU, WMADDS: pairs of halfword products summed into words.
static bool pxa270wmmxPrvMadd(const DpIn& in, DpOut& out)
{
    Lanes<32> r{};
    for (unsigned j = 0; j < 2; j++)
        r.put(j, uint64_t(pxa270wmmxPrvHalfProduct(in, 2 * j, in.op1 & 2) +
                          pxa270wmmxPrvHalfProduct(in, 2 * j + 1, in.op1 & 2)));
    out = r;
    return true;
}

// WSADB{Z}, WSADH{Z}: the sum of the absolute differences of the unsigned
// elements, added to the low word of wRd (op1 bit 0: to 0).
static bool pxa270wmmxPrvSad(const DpIn& in, DpOut& out)
{
    return pxa270wmmxPrvForWidth<16>(in.op1 >> 2, [&]<unsigned W>() {
        uint32_t sum = in.op1 & 1 ? 0 : uint32_t(in.d);
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const uint64_t a = pxa270wmmxPrvU<W>(in.n, i), b = pxa270wmmxPrvU<W>(in.m, i);
            sum += uint32_t(a > b ? a - b : b - a);
        }
        out.v = sum;
        return true;
    });
}

// WMAX, WMIN: op1 bit 0 minimum, bits 1-3 the element type (0 UB, 1 SB,
// 2 UH, 3 SH, 4 UW, 5 SW).
static bool pxa270wmmxPrvMaxMin(const DpIn& in, DpOut& out)
{
    const bool min = in.op1 & 1, sgn = in.op1 >> 1 & 1;
    return pxa270wmmxPrvForWidth<32>(in.op1 >> 2, [&]<unsigned W>() {
        Lanes<W> r{};
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const bool nAbove = sgn ? pxa270wmmxPrvS<W>(in.n, i) > pxa270wmmxPrvS<W>(in.m, i)
                                    : pxa270wmmxPrvU<W>(in.n, i) > pxa270wmmxPrvU<W>(in.m, i);
            r.put(i, nAbove != min ? pxa270wmmxPrvU<W>(in.n, i) : pxa270wmmxPrvU<W>(in.m, i));
        }
        out = r;
        return true;
    });
}

// WADD and WSUB: op1 bits 0-1 pick wrapping (0), unsigned saturation (1) or
// signed saturation (3).
template <bool SUB>
static bool pxa270wmmxPrvAddSub(const DpIn& in, DpOut& out)
{
    const unsigned kind = in.op1 & 3;
    return pxa270wmmxPrvForWidth<32>(in.op1 >> 2, [&]<unsigned W>() {
        constexpr int64_t SMIN = -(int64_t(1) << (W - 1)), SMAX = -SMIN - 1, UMAX = int64_t(LANE_MASK<W>);
        Lanes<W> r{};
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            const int64_t ua = int64_t(pxa270wmmxPrvU<W>(in.n, i)), ub = int64_t(pxa270wmmxPrvU<W>(in.m, i));
            const int64_t sa = pxa270wmmxPrvS<W>(in.n, i), sb = pxa270wmmxPrvS<W>(in.m, i);
            const int64_t uRes = SUB ? ua - ub : ua + ub;  // exact, unsigned operands
            const int64_t sRes = SUB ? sa - sb : sa + sb;  // exact, signed operands
            int64_t x = uRes;
            if (kind == 1)
                x = std::clamp(uRes, int64_t(0), UMAX);
            else if (kind == 3)
                x = std::clamp(sRes, SMIN, SMAX);
            const bool sat = kind == 1 ? x != uRes : kind == 3 && x != sRes;
            uint32_t f = Lanes<W>::nz(uint64_t(x));
            if (SUB ? ua >= ub : uRes > UMAX)
                f |= FLAG_C;
            // Wrapping forms report the signed overflow; the unsigned
            // saturating forms the top bit of an unsaturated result.
            if (kind == 0 ? sRes < SMIN || sRes > SMAX : kind == 1 && !sat && x >> (W - 1))
                f |= FLAG_V;
            r.put(i, uint64_t(x));
            r.flags(i, f);
            if (sat)
                r.saturated(i);
        }
        out = r;
        return true;
    });
}

// WACCB, WACCH, WACCW: the sum of wRn's unsigned elements.
static bool pxa270wmmxPrvAcc(const DpIn& in, DpOut& out)
{
    return pxa270wmmxPrvForWidth<32>(in.op1 >> 2, [&]<unsigned W>() {
        out.v = 0;
        for (unsigned i = 0; i < NUM_LANES<W>; i++)
            out.v += pxa270wmmxPrvU<W>(in.n, i);
        return true;
    });
}

// WSHUFH: the 8-bit immediate is op1:CRm, two bits per result halfword.
static bool pxa270wmmxPrvShuf(const DpIn& in, DpOut& out)
{
    const unsigned imm = unsigned(in.op1) << 4 | in.CRm;
    Lanes<16> r{};
    for (unsigned i = 0; i < 4; i++)
        r.putNZ(i, pxa270wmmxPrvU<16>(in.n, imm >> (2 * i) & 3));
    out = r;
    return true;
}

struct DpOp {
    DpF f;
    bool flags;  // replaces wCASF (and may set wCSSF) besides the result
};

// The SIMD operations by coprocessor, op2 and op1.
static constexpr unsigned pxa270wmmxPrvDpIndex(unsigned cp, unsigned op2, unsigned op1)
{
    return (cp & 1) << 7 | (op2 & 7) << 4 | (op1 & 15);
}

static constexpr std::array<DpOp, 256> kDpOps = [] {
    std::array<DpOp, 256> t{};
    const auto row = [&t](unsigned cp, unsigned op2, std::initializer_list<unsigned> op1s, DpF f, bool flags) {
        for (unsigned op1 : op1s)
            t[pxa270wmmxPrvDpIndex(cp, op2, op1)] = {f, flags};
    };
    const std::initializer_list<unsigned> BHW_KINDS = {0, 1, 3, 4, 5, 7, 8, 9, 11};
    const std::initializer_list<unsigned> UNPACKS = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    const std::initializer_list<unsigned> SHIFTS = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    row(0, 0, {0, 1, 2, 3}, pxa270wmmxPrvLogic, true);
    row(0, 0, {8, 9, 12, 13}, pxa270wmmxPrvAvg2, true);
    row(0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, pxa270wmmxPrvAlign, false);
    row(0, 2, SHIFTS, pxa270wmmxPrvShift, true);
    row(0, 3, BHW_KINDS, pxa270wmmxPrvCmp, true);
    row(0, 4, {5, 7, 9, 11, 13, 15}, pxa270wmmxPrvPack, true);
    row(0, 6, UNPACKS, pxa270wmmxPrvUnpackHigh, true);
    row(0, 7, UNPACKS, pxa270wmmxPrvUnpackLow, true);
    row(1, 0, {0, 1, 2, 3}, pxa270wmmxPrvMul, false);
    row(1, 0, {4, 5, 6, 7}, pxa270wmmxPrvMac, false);
    row(1, 0, {8, 10}, pxa270wmmxPrvMadd, false);
    row(1, 1, {0, 1, 4, 5}, pxa270wmmxPrvSad, false);
    row(1, 2, SHIFTS, pxa270wmmxPrvShiftG, true);
    row(1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, pxa270wmmxPrvMaxMin, false);
    row(1, 4, BHW_KINDS, pxa270wmmxPrvAddSub<false>, true);
    row(1, 5, BHW_KINDS, pxa270wmmxPrvAddSub<true>, true);
    row(1, 6, {0, 4, 8}, pxa270wmmxPrvAcc, false);
    row(1, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, pxa270wmmxPrvShuf, true);
    return t;
}();

template <unsigned CP>
static bool pxa270wmmxPrvDataProcessing(ArmCpu*, void* userData, bool two, uint8_t op1, uint8_t CRd, uint8_t CRn,
                                        uint8_t CRm, uint8_t op2)
{
    Pxa270wmmx* w = static_cast<Pxa270wmmx*>(userData);
    const DpOp& op = kDpOps[pxa270wmmxPrvDpIndex(CP, op2, op1)];
    if (two || !op.f)
        return false;
    REG64& d = w->wR[CRd & 15];
    const DpIn in = {w->wR[CRn & 15].v64, w->wR[CRm & 15].v64, d.v64, op1, CRm, w->wCGR};
    DpOut out{};
    if (!op.f(in, out))
        return false;
    d.v64 = out.v;
    pxa270wmmxPrvDataRegsChanged(w);
    if (op.flags) {
        w->wCASF = out.casf;
        w->wCSSF |= out.cssf;
        pxa270wmmxPrvControlRegsChanged(w);
    }
    return true;
}

// ---- control registers ----

static bool pxa270wmmxPrvCtrlRead(const Pxa270wmmx* w, unsigned cr, uint32_t* v)
{
    switch (cr) {
    case CR_WCID: *v = WCID; return true;
    case CR_WCON: *v = w->wCon; return true;
    case CR_WCSSF: *v = w->wCSSF; return true;
    case CR_WCASF: *v = w->wCASF; return true;
    case CR_WCGR0 ... CR_WCGR3: *v = w->wCGR[cr - CR_WCGR0]; return true;
    default: return false;
    }
}

// wCID is read-only; wCon keeps only its two update bits.
static bool pxa270wmmxPrvCtrlWrite(Pxa270wmmx* w, unsigned cr, uint32_t v)
{
    switch (cr) {
    case CR_WCON: w->wCon = uint8_t(v & (WCON_CUP | WCON_MUP)); return true;
    case CR_WCSSF: w->wCSSF = uint8_t(v); return true;
    case CR_WCASF: w->wCASF = v; return true;
    case CR_WCGR0 ... CR_WCGR3: w->wCGR[cr - CR_WCGR0] = v; return true;
    default: return false;
    }
}

// ---- register transfers (MCR/MRC) ----

// TMIA, TMIAPH, TMIAxy into wR(op2 + 8 x coprocessor): Rm is in the CRm
// field, Rs in the Rd field, the kind in CRn.
static bool pxa270wmmxPrvTmia(ArmCpu* cpu, Pxa270wmmx* w, unsigned cp, uint8_t Rs, uint8_t kind, uint8_t Rm,
                              uint8_t op2)
{
    const uint32_t rm = cpuGetRegExternal(cpu, Rm), rs = cpuGetRegExternal(cpu, Rs);
    const auto half = [](uint32_t v, bool top) { return int64_t(int16_t(top ? v >> 16 : v)); };
    int64_t p;
    switch (kind) {
    case 0: p = int64_t(int32_t(rm)) * int32_t(rs); break;
    case 8: p = half(rm, false) * half(rs, false) + half(rm, true) * half(rs, true); break;
    case 12 ... 15: p = half(rm, kind & 2) * half(rs, kind & 1); break;
    default: return false;
    }
    w->wR[(op2 & 7) + 8 * cp].v64 += uint64_t(p);
    pxa270wmmxPrvDataRegsChanged(w);
    return true;
}

// TMCR, TMRC: wCID, wCon, wCSSF, wCASF, wCGR0-3 by CRn.
static bool pxa270wmmxPrvTmcrTmrc(ArmCpu* cpu, Pxa270wmmx* w, bool read, uint8_t Rx, uint8_t CRn, uint8_t CRm)
{
    if (CRm)
        return false;
    if (!read)
        return pxa270wmmxPrvCtrlWrite(w, CRn, cpuGetRegExternal(cpu, Rx));
    uint32_t v;
    if (!pxa270wmmxPrvCtrlRead(w, CRn, &v))
        return false;
    pxa270wmmxPrvSetCoreReg(cpu, Rx, v);
    return true;
}

// TANDC, TORC (op2 1, 2) and TEXTRC (op2 3, element in CRm): the flags of
// wCASF's fields for the element width in op1, combined or one picked,
// into the NZCV flags (with r15 as the destination, as the assemblers give).
static bool pxa270wmmxPrvFlagXfer(ArmCpu* cpu, const Pxa270wmmx* w, uint8_t op1, uint8_t Rx, uint8_t CRm,
                                  uint8_t op2)
{
    if ((op1 & 1) || (op2 == 3 ? CRm > 7 : CRm != 0))
        return false;
    return pxa270wmmxPrvForWidth<32>(op1 >> 1, [&]<unsigned W>() {
        const auto field = [&](unsigned i) { return w->wCASF >> Lanes<W>::fieldShift(i) & 0xF; };
        uint32_t f = op2 == 1 ? 0xF : 0;
        if (op2 == 3)
            f = field(CRm % NUM_LANES<W>);
        else
            for (unsigned i = 0; i < NUM_LANES<W>; i++)
                f = op2 == 1 ? f & field(i) : f | field(i);
        pxa270wmmxPrvSetCoreReg(cpu, Rx, f << 28);
        return true;
    });
}

// TMOVMSK: the top bit of every element of wRn, one result bit each.
static bool pxa270wmmxPrvTmovmsk(ArmCpu* cpu, const Pxa270wmmx* w, uint8_t op1, uint8_t Rx, uint8_t CRn, uint8_t CRm)
{
    if ((op1 & 1) || CRm)
        return false;
    return pxa270wmmxPrvForWidth<32>(op1 >> 1, [&]<unsigned W>() {
        uint32_t mask = 0;
        for (unsigned i = 0; i < NUM_LANES<W>; i++)
            mask |= uint32_t(pxa270wmmxPrvU<W>(w->wR[CRn].v64, i) >> (W - 1)) << i;
        pxa270wmmxPrvSetCoreReg(cpu, Rx, mask);
        return true;
    });
}

// TEXTRM: one element of wRn into a core register, zero- or (CRm bit 3)
// sign-extended; the element number is in CRm.
static bool pxa270wmmxPrvTextrm(ArmCpu* cpu, const Pxa270wmmx* w, uint8_t op1, uint8_t Rx, uint8_t CRn, uint8_t CRm)
{
    if (op1 & 1)
        return false;
    return pxa270wmmxPrvForWidth<32>(op1 >> 1, [&]<unsigned W>() {
        const unsigned i = CRm % NUM_LANES<W>;
        const uint64_t v = w->wR[CRn].v64;
        pxa270wmmxPrvSetCoreReg(cpu, Rx, uint32_t(CRm & 8 ? uint64_t(pxa270wmmxPrvS<W>(v, i)) : pxa270wmmxPrvU<W>(v, i)));
        return true;
    });
}

// TBCST (op1 2): the low element of Rn into every element of wRd; TINSR
// (op1 3): into the element that CRm names. The width is in op2.
static bool pxa270wmmxPrvTbcstTinsr(ArmCpu* cpu, Pxa270wmmx* w, bool insert, uint8_t Rx, uint8_t CRn, uint8_t CRm,
                                    uint8_t op2)
{
    if ((op2 & 1) || (insert ? CRm > 7 : CRm != 0))
        return false;
    const uint32_t v = cpuGetRegExternal(cpu, Rx);
    return pxa270wmmxPrvForWidth<32>(op2 >> 1, [&]<unsigned W>() {
        REG64& d = w->wR[CRn];
        for (unsigned i = 0; i < NUM_LANES<W>; i++) {
            if (insert && i != CRm % NUM_LANES<W>)
                continue;
            const unsigned at = W * i;
            d.v64 = (d.v64 & ~(LANE_MASK<W> << at)) | (v & LANE_MASK<W>) << at;
        }
        pxa270wmmxPrvDataRegsChanged(w);
        return true;
    });
}

template <unsigned CP>
static bool pxa270wmmxPrvRegXfer(ArmCpu* cpu, void* userData, bool two, bool read, uint8_t op1, uint8_t Rx,
                                 uint8_t CRn, uint8_t CRm, uint8_t op2)
{
    Pxa270wmmx* w = static_cast<Pxa270wmmx*>(userData);
    if (two)
        return false;
    if (op1 == 1 && !read)
        return pxa270wmmxPrvTmia(cpu, w, CP, Rx, CRn, CRm, op2);
    if (CP == 1) {
        if (op1 == 0 && op2 == 0)
            return pxa270wmmxPrvTmcrTmrc(cpu, w, read, Rx, CRn, CRm);
        if (read && CRn == CR_WCASF && op2 >= 1 && op2 <= 3)
            return pxa270wmmxPrvFlagXfer(cpu, w, op1, Rx, CRm, op2);
        return false;
    }
    if (read && op2 == 1)
        return pxa270wmmxPrvTmovmsk(cpu, w, op1, Rx, CRn & 15, CRm);
    if (read && op2 == 3)
        return pxa270wmmxPrvTextrm(cpu, w, op1, Rx, CRn & 15, CRm);
    if (!read && (op1 == 2 || op1 == 3))
        return pxa270wmmxPrvTbcstTinsr(cpu, w, op1 == 3, Rx, CRn & 15, CRm, op2);
    return false;
}

// ---- two-register transfers (MCRR/MRRC, coprocessor 0) ----

// TMCRR wRm from Rd (low word) and Rn (high word); TMRRC back.
static bool pxa270wmmxPrvTwoReg0(ArmCpu* cpu, void* userData, bool read, uint8_t op, uint8_t Rd, uint8_t Rn,
                                 uint8_t CRm)
{
    Pxa270wmmx* w = static_cast<Pxa270wmmx*>(userData);
    if (op)
        return false;
    REG64& r = w->wR[CRm & 15];
    if (read) {
        pxa270wmmxPrvSetCoreReg(cpu, Rd, r.v32[0]);
        pxa270wmmxPrvSetCoreReg(cpu, Rn, r.v32[1]);
    } else {
        r.v32[0] = cpuGetRegExternal(cpu, Rd);
        r.v32[1] = cpuGetRegExternal(cpu, Rn);
        pxa270wmmxPrvDataRegsChanged(w);
    }
    return true;
}

// ---- loads and stores (LDC/STC) ----

// WLDRB/H/W/D, WSTRB/H/W/D of the low `size` bytes of wRd; a load clears
// the bytes above. A doubleword moves as two words, low word first, and
// changes the register only once both are read.
static bool pxa270wmmxPrvDataXfer(ArmCpu* cpu, Pxa270wmmx* w, uint32_t addr, unsigned size, bool store, uint8_t CRd)
{
    REG64& r = w->wR[CRd & 15];
    const unsigned chunk = std::min(size, 4u);
    REG64 v = store ? r : REG64{};
    for (unsigned at = 0; at < size; at += chunk)
        if (!cpuMemOpExternal(cpu, v.v8 + at, addr + at, uint_fast8_t(chunk), store))
            return false;
    if (!store)
        r = v;
    pxa270wmmxPrvDataRegsChanged(w);
    return true;
}

// WLDRW/WSTRW of a control register (CRd numbered as in TMCR). A store
// reports the control registers updated, itself included.
static bool pxa270wmmxPrvCtrlXfer(ArmCpu* cpu, Pxa270wmmx* w, uint32_t addr, bool store, uint8_t CRd)
{
    uint32_t v;
    if (!store)
        return cpuMemOpExternal(cpu, &v, addr, 4, false) && pxa270wmmxPrvCtrlWrite(w, CRd, v);
    if (!pxa270wmmxPrvCtrlRead(w, CRd, &v))
        return false;
    pxa270wmmxPrvControlRegsChanged(w);
    pxa270wmmxPrvCtrlRead(w, CRd, &v);
    return cpuMemOpExternal(cpu, &v, addr, 4, true);
}

// Coprocessor 1 moves words and doublewords, its offsets counted in words;
// coprocessor 0 bytes and halfwords with byte offsets. The base is read as
// an ARM instruction reads it, so a PC base is the instruction's address + 8.
template <unsigned CP>
static bool pxa270wmmxPrvMemAccess(ArmCpu* cpu, void* userData, bool two, bool N, bool store, uint8_t CRd,
                                   uint8_t addrReg, uint32_t addBefore, uint32_t addAfter, uint8_t*)
{
    Pxa270wmmx* w = static_cast<Pxa270wmmx*>(userData);
    constexpr uint32_t scale = CP == 1 ? 4 : 1;
    const uint32_t base = cpuGetRegExternal(cpu, addrReg) + (addrReg == 15 ? 8 : 0);
    const uint32_t addr = base + scale * addBefore;
    bool ok;
    if (two) {
        if (CP != 1 || N)
            return false;
        ok = pxa270wmmxPrvCtrlXfer(cpu, w, addr, store, CRd);
    } else
        ok = pxa270wmmxPrvDataXfer(cpu, w, addr, CP == 1 ? (N ? 8 : 4) : (N ? 2 : 1), store, CRd);
    if (!ok)
        return false;
    if (addAfter)
        cpuSetReg(cpu, addrReg, base + scale * addAfter);
    return true;
}

Pxa270wmmx* pxa270wmmxInit(ArmCpu* cpu)
{
    Pxa270wmmx* w = unitAlloc<Pxa270wmmx>("cannot alloc WMMX");
    // Coprocessor 1 has no two-register transfers: those are undefined.
    const ArmCoprocessor cp0 = {pxa270wmmxPrvRegXfer<0>, pxa270wmmxPrvDataProcessing<0>, pxa270wmmxPrvMemAccess<0>,
                                pxa270wmmxPrvTwoReg0, w};
    const ArmCoprocessor cp1 = {pxa270wmmxPrvRegXfer<1>, pxa270wmmxPrvDataProcessing<1>, pxa270wmmxPrvMemAccess<1>,
                                nullptr, w};
    cpuCoprocessorRegister(cpu, 0, &cp0);
    cpuCoprocessorRegister(cpu, 1, &cp1);
    return w;
}
