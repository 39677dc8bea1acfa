// PXA27x Wireless MMX: every SIMD operation row against hand-computed
// vectors (results, wCASF, wCSSF, wCon), the transfers, loads and stores,
// and the encodings that stay undefined. Instruction words are those that
// arm-none-eabi-as -mcpu=iwmmxt emits.
#include "pxa270_WMMX.h"
#include "pxa_wmmx_rig.h"

#include <array>
#include <gtest/gtest.h>

namespace {

constexpr unsigned WCID = 0, WCON = 1, WCSSF = 2, WCASF = 3, WCGR0 = 8;
constexpr uint32_t KEEP = 0x5A5A5A5A;  // wCASF before an operation that writes no flags

struct WmmxRig : CoprocRig {
    WmmxRig() { pxa270wmmxInit(cpu); }

    // TMCRR wRk, r1, r2 / TMRRC r1, r2, wRk and TMCR wCn, r1 / TMRC r1,
    // wCn; r1 and r2 keep their values.
    void setW(unsigned k, uint64_t v)
    {
        const Saved s(this);
        setReg(1, uint32_t(v));
        setReg(2, uint32_t(v >> 32));
        EXPECT_TRUE(exec(0xEC421000 | k));
    }
    uint64_t w(unsigned k)
    {
        const Saved s(this);
        EXPECT_TRUE(exec(0xEC521000 | k));
        return uint64_t(reg(2)) << 32 | reg(1);
    }
    void setCtrl(unsigned n, uint32_t v)
    {
        const Saved s(this);
        setReg(1, v);
        EXPECT_TRUE(exec(0xEE001110 | n << 16)) << "TMCR wC" << n;
    }
    uint32_t ctrl(unsigned n)
    {
        const Saved s(this);
        EXPECT_TRUE(exec(0xEE101110 | n << 16)) << "TMRC wC" << n;
        return reg(1);
    }

private:
    struct Saved {
        explicit Saved(WmmxRig* r) : rig(r), r1(r->reg(1)), r2(r->reg(2)) {}
        ~Saved()
        {
            rig->setReg(1, r1);
            rig->setReg(2, r2);
        }
        WmmxRig* rig;
        uint32_t r1, r2;
    };
};

// One operation with wRd = wR0, wRn = wR1, wRm = wR2 (or wCGR0-3 and the
// immediates as named).
struct OpCase {
    const char* name;
    uint32_t instr;
    uint64_t n, m, d;
    uint64_t want;
    uint32_t casf;  // KEEP: no flags written
    uint8_t cssf;
    std::array<uint32_t, 4> cgr;
};

// Flags per element, in the element's field: N 8, Z 4, C 2, V 1 at bit
// 4i (bytes), 8i + 4 (halfwords), 16i + 12 (words), 28 (doubleword).
const OpCase kOps[] = {
    // logic: 64-bit N and Z
    {"WOR", 0xEE010002, 0x8000000000000001, 0x2, 0, 0x8000000000000003, 0x80000000, 0, {}},
    {"WXOR to zero", 0xEE110002, 0x1234, 0x1234, 0, 0, 0x40000000, 0, {}},
    {"WAND", 0xEE210002, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0, 0x0F000F000F000F00, 0, 0, {}},
    {"WANDN is wRn AND NOT wRm", 0xEE310002, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0, 0xF000F000F000F000,
     0x80000000, 0, {}},
    // averages of unsigned elements, Z only
    {"WAVG2B", 0xEE810002, 0x0000000080FF0110, 0x00000001017F0220, 0, 0x0000000040BF0118, 0x44440000, 0, {}},
    {"WAVG2BR", 0xEE910002, 0x0000000080FF0110, 0x00000001017F0220, 0, 0x0000000141BF0218, 0x44400000, 0, {}},
    {"WAVG2H", 0xEEC10002, 0xFFFF000100000003, 0xFFFF000200000004, 0, 0xFFFF000100000003, 0x00004000, 0, {}},
    {"WAVG2HR", 0xEED10002, 0xFFFF000100000003, 0xFFFF000200000004, 0, 0xFFFF000200000004, 0x00004000, 0, {}},
    // alignment: bytes k..k+7 of wRm:wRn
    {"WALIGNI #3", 0xEE310022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0A09080706050403, KEEP, 0, {}},
    {"WALIGNR0 takes wCGR0 & 7", 0xEE810022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0E0D0C0B0A090807,
     KEEP, 0, {0x1F, 0, 0, 0}},
    {"WALIGNI #0", 0xEE010022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0706050403020100, KEEP, 0, {}},
    {"WALIGNI #7", 0xEE710022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0E0D0C0B0A090807, KEEP, 0, {}},
    {"WALIGNR0 by 0", 0xEE810022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0706050403020100, KEEP, 0,
     {8, 0, 0, 0}},
    {"WALIGNR3", 0xEEB10022, 0x0706050403020100, 0x0F0E0D0C0B0A0908, 0, 0x0908070605040302, KEEP, 0,
     {7, 0, 0, 2}},
    // shifts by the low byte of wRm
    {"WSRAH #1", 0xEE410042, 0x80007FFFFFFE0004, 1, 0, 0xC0003FFFFFFF0002, 0x80008000, 0, {}},
    {"WSRAH beyond the width fills the sign", 0xEE410042, 0x8000800000017FFF, 200, 0, 0xFFFFFFFF00000000,
     0x80804040, 0, {}},
    {"WSLLH #4", 0xEE510042, 0x1234800100F00001, 4, 0, 0x234000100F000010, 0, 0, {}},
    {"WSRLH beyond the width", 0xEE610042, 0x8000800080008000, 33, 0, 0, 0x40404040, 0, {}},
    {"WSRLH counts the low byte only", 0xEE610042, 0x8000800080008000, 0x101, 0, 0x4000400040004000, 0, 0, {}},
    {"WRORH #17 rotates by 1", 0xEE710042, 0x0001000100010001, 17, 0, 0x8000800080008000, 0x80808080, 0, {}},
    {"WSRAW #31", 0xEE810042, 0x800000007FFFFFFF, 31, 0, 0xFFFFFFFF00000000, 0x80004000, 0, {}},
    {"WSLLW #32", 0xEE910042, 0x0000000180000001, 32, 0, 0, 0x40004000, 0, {}},
    {"WSLLW #200", 0xEE910042, 0x0000000180000001, 200, 0, 0, 0x40004000, 0, {}},
    {"WSRLW #4", 0xEEA10042, 0x800000000000001F, 4, 0, 0x0800000000000001, 0, 0, {}},
    {"WRORW #33", 0xEEB10042, 0x0000000100000001, 33, 0, 0x8000000080000000, 0x80008000, 0, {}},
    {"WSRAD #4", 0xEEC10042, 0x8000000000000010, 4, 0, 0xF800000000000001, 0x80000000, 0, {}},
    {"WSLLD #64", 0xEED10042, 0x8000000000000001, 64, 0, 0, 0x40000000, 0, {}},
    {"WSLLD #1", 0xEED10042, 0x8000000000000001, 1, 0, 0x2, 0, 0, {}},
    {"WSRLD #63", 0xEEE10042, 0x8000000000000000, 63, 0, 0x1, 0, 0, {}},
    {"WRORD #68", 0xEEF10042, 0xF, 68, 0, 0xF000000000000000, 0x80000000, 0, {}},
    // comparisons: all ones (N) or 0 (Z)
    {"WCMPEQB", 0xEE010062, 0x0000000180FF0110, 0x0000000101FE0220, 0, 0xFFFFFFFF00000000, 0x88884444, 0, {}},
    {"WCMPGTUB", 0xEE110062, 0x0000000180FF0110, 0x0000000101FE0220, 0, 0x00000000FFFF0000, 0x44448844, 0, {}},
    {"WCMPGTSB", 0xEE310062, 0x0000000180FF0110, 0x0000000101FE0220, 0, 0x0000000000FF0000, 0x44444844, 0, {}},
    {"WCMPEQH", 0xEE410062, 0x0001000200030004, 0x0001000000030000, 0, 0xFFFF0000FFFF0000, 0x80408040, 0, {}},
    {"WCMPGTUH", 0xEE510062, 0x8000000100000002, 0x7FFF000200000001, 0, 0xFFFF00000000FFFF, 0x80404080, 0, {}},
    {"WCMPGTSH", 0xEE710062, 0x8000000100000002, 0x7FFF000200000001, 0, 0x000000000000FFFF, 0x40404080, 0, {}},
    {"WCMPEQW", 0xEE810062, 0x1234567800000000, 0x1234567800000001, 0, 0xFFFFFFFF00000000, 0x80004000, 0, {}},
    {"WCMPGTUW", 0xEE910062, 0xFFFFFFFF00000001, 0x0000000100000001, 0, 0xFFFFFFFF00000000, 0x80004000, 0, {}},
    {"WCMPGTSW", 0xEEB10062, 0xFFFFFFFF00000001, 0x0000000100000001, 0, 0, 0x40004000, 0, {}},
    // packs: wRn's elements, then wRm's, saturated
    {"WPACKHUS", 0xEE510082, 0x8000FF00007F0100, 0x7FFFFFFF00010080, 0, 0xFF00018000007FFF, 0x84084408, 0xCD, {}},
    {"WPACKHSS", 0xEE710082, 0x8000FF00007F0100, 0x7FFFFFFF00010080, 0, 0x7FFF017F80807F7F, 0x08008800, 0x9D, {}},
    {"WPACKWUS", 0xEE910082, 0x00010000FFFFFFFF, 0x800000000000ABCD, 0, 0x0000ABCDFFFF0000, 0x40808040, 0x45, {}},
    {"WPACKWSS", 0xEEB10082, 0x00010000FFFFFFFF, 0x800000000000ABCD, 0, 0x80007FFF7FFFFFFF, 0x80000080, 0x54, {}},
    {"WPACKDUS of 2^31 does not saturate", 0xEED10082, 0x80000000, 0xFFFFFFFFFFFFFFFF, 0, 0x0000000080000000,
     0x40008000, 0x10, {}},
    {"WPACKDSS", 0xEEF10082, 0x80000000, 0xFFFFFFFF7FFFFFFF, 0, 0x800000007FFFFFFF, 0x80000000, 0x11, {}},
    // unpacks (wRm = wR0 for the extending forms)
    {"WUNPCKELUB", 0xEE0100E0, 0x8182838485868788, 0, 0, 0x0085008600870088, 0, 0, {}},
    {"WUNPCKEHUB", 0xEE0100C0, 0x8182838485868788, 0, 0, 0x0081008200830084, 0, 0, {}},
    {"WUNPCKELSB", 0xEE2100E0, 0x8182838485868788, 0, 0, 0xFF85FF86FF87FF88, 0x80808080, 0, {}},
    {"WUNPCKEHSB", 0xEE2100C0, 0x7F00018000000000, 0, 0, 0x007F00000001FF80, 0x00400080, 0, {}},
    {"WUNPCKELUH", 0xEE4100E0, 0x1111222280000001, 0, 0, 0x0000800000000001, 0, 0, {}},
    {"WUNPCKELSH", 0xEE6100E0, 0x1111222280000001, 0, 0, 0xFFFF800000000001, 0x80000000, 0, {}},
    {"WUNPCKEHUW", 0xEE8100C0, 0x8000000000000005, 0, 0, 0x0000000080000000, 0, 0, {}},
    {"WUNPCKEHSW", 0xEEA100C0, 0x8000000000000005, 0, 0, 0xFFFFFFFF80000000, 0x80000000, 0, {}},
    {"WUNPCKELSW", 0xEEA100E0, 0x8000000000000005, 0, 0, 0x5, 0, 0, {}},
    {"WUNPCKILB", 0xEE1100E2, 0x1112131415161718, 0x2122232425262728, 0, 0x2515261627172818, 0, 0, {}},
    {"WUNPCKIHB", 0xEE1100C2, 0x1112131415161718, 0x2122232425262728, 0, 0x2111221223132414, 0, 0, {}},
    {"WUNPCKILH", 0xEE5100E2, 0x4444333322221111, 0x8888777766665555, 0, 0x6666222255551111, 0, 0, {}},
    {"WUNPCKIHW", 0xEE9100C2, 0x8000000000000001, 0x2, 0, 0x0000000080000000, 0x40008000, 0, {}},
    // multiplies
    {"WMULUL", 0xEE010102, 0x80000001FFFF7FFF, 0x8000000200037FFF, 0, 0x00000002FFFD0001, KEEP, 0, {}},
    {"WMULUM", 0xEE110102, 0x80000001FFFF7FFF, 0x8000000200037FFF, 0, 0x4000000000023FFF, KEEP, 0, {}},
    {"WMULSL", 0xEE210102, 0x80000001FFFF7FFF, 0x8000000200037FFF, 0, 0x00000002FFFD0001, KEEP, 0, {}},
    {"WMULSM", 0xEE310102, 0x80000001FFFF7FFF, 0x8000000200037FFF, 0, 0x40000000FFFF3FFF, KEEP, 0, {}},
    {"WMACU carries into the high word", 0xEE410102, ~0ull, ~0ull, 0xFFFFFFFF, 0x4FFF80003, KEEP, 0, {}},
    {"WMACUZ", 0xEE510102, ~0ull, ~0ull, 0xFFFFFFFF, 0x3FFF80004, KEEP, 0, {}},
    {"WMACS", 0xEE610102, ~0ull, 0x0001000100010001, 2, 0xFFFFFFFFFFFFFFFE, KEEP, 0, {}},
    {"WMACSZ", 0xEE710102, ~0ull, 0x0001000100010001, 2, 0xFFFFFFFFFFFFFFFC, KEEP, 0, {}},
    {"WMADDU", 0xEE810102, 0x80008000FFFF7FFF, 0x800080000003FFFE, 0, 0x800000008000FFFF, KEEP, 0, {}},
    {"WMADDS", 0xEEA10102, 0x80008000FFFF7FFF, 0x800080000003FFFE, 0, 0x80000000FFFEFFFF, KEEP, 0, {}},
    // sums of absolute differences into the low word
    {"WSADB", 0xEE010122, 0x0102030405060708, 0x0807060504030201, 0xFFFFFFFF00000010, 0x30, KEEP, 0, {}},
    {"WSADB wraps the low word", 0xEE010122, 0x0102030405060708, 0x0807060504030201, 0xFFFFFFF0, 0x10, KEEP, 0,
     {}},
    {"WSADBZ", 0xEE110122, 0x0102030405060708, 0x0807060504030201, 0xFFFFFFFF00000010, 0x20, KEEP, 0, {}},
    {"WSADH", 0xEE410122, 0x0001000200038000, 0x0004000300020001, 0xFFFFFFFF00000010, 0x8014, KEEP, 0, {}},
    {"WSADHZ", 0xEE510122, 0x0001000200038000, 0x0004000300020001, 0xFFFFFFFF00000010, 0x8004, KEEP, 0, {}},
    // shifts by wCGR0-3, named 8-11 in CRm
    {"WSRAHG wCGR0", 0xEE410148, 0x80007FFFFFFE0004, 0, 0, 0xC0003FFFFFFF0002, 0x80008000, 0, {1, 0, 0, 0}},
    {"WSLLWG wCGR1", 0xEE910149, 0x0000000180000001, 0, 0, 0x0000001000000010, 0, 0, {0, 4, 0, 0}},
    {"WRORDG wCGR3 low byte", 0xEEF1014B, 0xF, 0, 0, 0xF000000000000000, 0x80000000, 0, {0, 0, 0, 0x104}},
    // maximum and minimum
    {"WMAXUB", 0xEE010162, 0x80FF, 0x7F01, 0, 0x80FF, KEEP, 0, {}},
    {"WMAXSB", 0xEE210162, 0x80FF, 0x7F01, 0, 0x7F01, KEEP, 0, {}},
    {"WMINUB", 0xEE110162, 0x80FF, 0x7F01, 0, 0x7F01, KEEP, 0, {}},
    {"WMINSB", 0xEE310162, 0x80FF, 0x7F01, 0, 0x80FF, KEEP, 0, {}},
    {"WMAXSH", 0xEE610162, 0x80000001FFFF7FFF, 0x0001000200030004, 0, 0x0001000200037FFF, KEEP, 0, {}},
    {"WMINUH", 0xEE510162, 0x80000001FFFF7FFF, 0x0001000200030004, 0, 0x0001000100030004, KEEP, 0, {}},
    {"WMAXUW", 0xEE810162, 0xFFFFFFFF00000001, 0x0000000100000002, 0, 0xFFFFFFFF00000002, KEEP, 0, {}},
    {"WMAXSW", 0xEEA10162, 0xFFFFFFFF00000001, 0x0000000100000002, 0, 0x0000000100000002, KEEP, 0, {}},
    {"WMINUW", 0xEE910162, 0xFFFFFFFF00000001, 0x0000000100000002, 0, 0x0000000100000001, KEEP, 0, {}},
    {"WMINSW", 0xEEB10162, 0xFFFFFFFF00000001, 0x0000000100000002, 0, 0xFFFFFFFF00000001, KEEP, 0, {}},
    // additions: C is the unsigned carry out, V the signed overflow
    {"WADDB", 0xEE010182, 0x000000010080FF7F, 0x000000FF00800101, 0, 0x80, 0x44464769, 0, {}},
    {"WADDBUS on unsigned bytes", 0xEE110182, 0x000000010080FF7F, 0x000000FF00800101, 0, 0x000000FF00FFFF80,
     0x444A4AA9, 0x16, {}},
    {"WADDBSS", 0xEE310182, 0x000000010080FF7F, 0x000000FF00800101, 0, 0x000000000080007F, 0x44464A60, 0x05, {}},
    {"WADDH", 0xEE410182, 0x8000FFFF7FFF0001, 0x8000000100010001, 0, 0x0000000080000002, 0x70609000, 0, {}},
    {"WADDHUS", 0xEE510182, 0x8000FFFF7FFF0001, 0x8000000100010001, 0, 0xFFFFFFFF80000002, 0xA0A09000, 0x50, {}},
    {"WADDHSS", 0xEE710182, 0x8000FFFF7FFF0001, 0x8000000100010001, 0, 0x800000007FFF0002, 0xA0600000, 0x44, {}},
    {"WADDW", 0xEE810182, 0x7FFFFFFFFFFFFFFF, 0x0000000100000001, 0, 0x8000000000000000, 0x90006000, 0, {}},
    {"WADDWUS", 0xEE910182, 0x7FFFFFFFFFFFFFFF, 0x0000000100000001, 0, 0x80000000FFFFFFFF, 0x9000A000, 0x01, {}},
    {"WADDWUS of a top-bit element", 0xEE910182, 0x80000000, 0, 0, 0x80000000, 0x40009000, 0, {}},
    {"WADDWSS", 0xEEB10182, 0x7FFFFFFF80000000, 0x00000001FFFFFFFF, 0, 0x7FFFFFFF80000000, 0x0000A000, 0x11, {}},
    // subtractions: C is "no borrow"
    {"WSUBB", 0xEE0101A2, 0x0000000080FF0110, 0x00000001017F0220, 0, 0x000000FF7F80FFF0, 0x66683A88, 0, {}},
    {"WSUBBUS on unsigned bytes", 0xEE1101A2, 0x0000000080FF0110, 0x00000001017F0220, 0, 0x000000007F800000,
     0x66642B44, 0x13, {}},
    {"WSUBBSS", 0xEE3101A2, 0x0000000080FF0110, 0x00000001017F0220, 0, 0x000000FF8080FFF0, 0x6668AA88, 0x08, {}},
    {"WSUBHUS", 0xEE5101A2, 0x0000000100008000, 0x0001000000017FFF, 0, 0x0000000100000001, 0x40204020, 0x44, {}},
    {"WSUBW", 0xEE8101A2, 0x8000000000000001, 0x0000000100000002, 0, 0x7FFFFFFFFFFFFFFF, 0x30008000, 0, {}},
    {"WSUBWUS", 0xEE9101A2, 0x8000000000000001, 0x0000000100000002, 0, 0x7FFFFFFF00000000, 0x20004000, 0x01, {}},
    {"WSUBWSS", 0xEEB101A2, 0x8000000000000001, 0x0000000100000002, 0, 0x80000000FFFFFFFF, 0xA0008000, 0x10, {}},
    // accumulate across the register
    {"WACCB", 0xEE0101C0, ~0ull, 0, 0, 0x7F8, KEEP, 0, {}},
    {"WACCH", 0xEE4101C0, 0xFFFF000100020003, 0, 0, 0x10005, KEEP, 0, {}},
    {"WACCW", 0xEE8101C0, ~0ull, 0, 0, 0x1FFFFFFFE, KEEP, 0, {}},
    // shuffles: imm = op1:CRm
    {"WSHUFH #0x1B reverses", 0xEE1101EB, 0x0004000300020001, 0, 0, 0x0001000200030004, 0, 0, {}},
    {"WSHUFH #0xE4 keeps", 0xEEE101E4, 0x8000000000010002, 0, 0, 0x8000000000010002, 0x80400000, 0, {}},
    {"WSHUFH #0", 0xEE0101E0, 0x0004000300020001, 0, 0, 0x0001000100010001, 0, 0, {}},
};

TEST(Pxa270Wmmx, SimdOperations)
{
    for (const OpCase& c : kOps) {
        SCOPED_TRACE(c.name);
        WmmxRig r;
        r.setW(1, c.n);
        r.setW(2, c.m);
        r.setW(0, c.d);
        for (unsigned i = 0; i < 4; i++)
            r.setCtrl(WCGR0 + i, c.cgr[i]);
        r.setCtrl(WCASF, KEEP);
        r.setCtrl(WCON, 0);
        ASSERT_TRUE(r.exec(c.instr));
        EXPECT_EQ(r.w(0), c.want);
        EXPECT_EQ(r.ctrl(WCASF), c.casf);
        EXPECT_EQ(r.ctrl(WCSSF), c.cssf);
        // Every operation changes a data register; flag writers report the
        // control registers updated too.
        EXPECT_EQ(r.ctrl(WCON), c.casf == KEEP ? 2u : 3u);
        EXPECT_EQ(r.w(1), c.n);
        if (c.instr & 0xF) {
            EXPECT_EQ(r.w(2), c.m);
        }
    }
}

TEST(Pxa270Wmmx, SaturationFlagsAreSticky)
{
    WmmxRig r;
    r.setW(1, 0x7F);
    r.setW(2, 0x01);
    ASSERT_TRUE(r.exec(0xEE310182));  // WADDBSS: byte 0 saturates
    EXPECT_EQ(r.ctrl(WCSSF), 0x01u);
    r.setW(1, 0x7FFF000000000000);
    r.setW(2, 0x0001000000000000);
    ASSERT_TRUE(r.exec(0xEE710182));  // WADDHSS: halfword 3 saturates
    EXPECT_EQ(r.ctrl(WCSSF), 0x41u);
    ASSERT_TRUE(r.exec(0xEE010182));  // WADDB: nothing saturates, nothing clears
    EXPECT_EQ(r.ctrl(WCSSF), 0x41u);
}

TEST(Pxa270Wmmx, ControlRegisterTransfers)
{
    WmmxRig r;
    EXPECT_EQ(r.ctrl(WCID), 0x69051000u);
    r.setReg(1, 0);
    r.expectUndefined(0xEE001110);  // TMCR wCID
    r.setCtrl(WCON, 0xFFFFFFFF);
    EXPECT_EQ(r.ctrl(WCON), 0x3u);
    r.setCtrl(WCSSF, 0x1234);
    EXPECT_EQ(r.ctrl(WCSSF), 0x34u);
    r.setCtrl(WCASF, 0xDEADBEEF);
    EXPECT_EQ(r.ctrl(WCASF), 0xDEADBEEFu);
    for (unsigned i = 0; i < 4; i++)
        r.setCtrl(WCGR0 + i, 0x11111111 * (i + 1));
    for (unsigned i = 0; i < 4; i++)
        EXPECT_EQ(r.ctrl(WCGR0 + i), 0x11111111 * (i + 1));
    for (uint32_t instr : {0xEE141110u, 0xEE171110u, 0xEE1C1110u, 0xEE101111u, 0xEE0C1110u, 0xFE101110u})
        r.expectUndefined(instr);  // no such register, CRm set, TMRC2
}

TEST(Pxa270Wmmx, TmrcToR15SetsOnlyTheFlags)
{
    WmmxRig r;
    r.setReg(ARM_REG_NUM_CPSR, 0x6000001F);  // Z C, SYS mode
    r.setCtrl(WCASF, 0x9ABCDEF0);
    ASSERT_TRUE(r.exec(0xEE13F110));  // TMRC r15, wCASF
    EXPECT_EQ(r.cpsr(), 0x9000001Fu);
    EXPECT_EQ(r.cpu->regs[15], CoprocRig::CODE + 4);  // no branch
}

TEST(Pxa270Wmmx, TwoRegisterTransfers)
{
    WmmxRig r;
    r.setW(7, 0x0123456789ABCDEF);
    EXPECT_EQ(r.w(7), 0x0123456789ABCDEFu);
    r.setReg(4, 0xAAAAAAAA);
    r.setReg(5, 0x55555555);
    ASSERT_TRUE(r.exec(0xEC45400F));  // TMCRR wR15, r4, r5
    ASSERT_TRUE(r.exec(0xEC51200F));  // TMRRC r2, r1, wR15
    EXPECT_EQ(r.reg(2), 0xAAAAAAAAu);
    EXPECT_EQ(r.reg(1), 0x55555555u);
    r.expectUndefined(0xEC421010);  // opcode 1
    r.expectUndefined(0xEC421100);  // MCRR on coprocessor 1
}

TEST(Pxa270Wmmx, MultiplyAccumulateIntoDataRegisters)
{
    struct Case {
        const char* what;
        uint32_t instr;
        unsigned dest;
        uint64_t start;
        uint32_t rm, rs;
        uint64_t want;
    };
    // Rm is r1 (CRm field), Rs is r2 (Rd field).
    const Case cases[] = {
        {"TMIA -2 x 3 subtracts 6", 0xEE202011, 0, 10, 0xFFFFFFFE, 3, 4},
        {"TMIA wraps at 64 bits", 0xEE202011, 0, ~0ull, 1, 1, 0},
        {"TMIA of the most negative words", 0xEE202011, 0, 0, 0x80000000, 0x80000000, 0x4000000000000000},
        {"TMIAPH", 0xEE282011, 0, 0, 0x80008000, 0x80008000, 0x80000000},
        {"TMIABB", 0xEE2C2011, 0, 0, 0x00050007, 0x00020003, 21},
        {"TMIABT", 0xEE2D2011, 0, 0, 0x00050007, 0x00020003, 14},
        {"TMIATB: top of Rm, bottom of Rs", 0xEE2E2011, 0, 0, 0x00050007, 0x00020003, 15},
        {"TMIATT", 0xEE2F2011, 0, 0, 0xFFFF0007, 0x00020003, ~0ull - 1},
        {"TMIA into wR9 through coprocessor 1", 0xEE202131, 9, 5, 2, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WmmxRig r;
        r.setW(c.dest, c.start);
        r.setCtrl(WCASF, KEEP);
        r.setCtrl(WCON, 0);
        r.setReg(1, c.rm);
        r.setReg(2, c.rs);
        ASSERT_TRUE(r.exec(c.instr));
        EXPECT_EQ(r.w(c.dest), c.want);
        EXPECT_EQ(r.ctrl(WCASF), KEEP);
        EXPECT_EQ(r.ctrl(WCON), 2u);
    }
    WmmxRig r;
    for (uint32_t instr : {0xEE302011u, 0xEE242011u, 0xEE292011u, 0xFE202011u})
        r.expectUndefined(instr);  // MRC direction, kinds 4 and 9, MCR2
}

// Broadcast, insert, extract and mask between core and data registers.
TEST(Pxa270Wmmx, ElementTransfers)
{
    WmmxRig r;
    r.setReg(1, 0x123456F8);
    struct Bcst {
        uint32_t instr;
        uint64_t want;
    };
    for (const Bcst& b : {Bcst{0xEE401010, 0xF8F8F8F8F8F8F8F8}, Bcst{0xEE401050, 0x56F856F856F856F8},
                          Bcst{0xEE401090, 0x123456F8123456F8}}) {
        ASSERT_TRUE(r.exec(b.instr));  // TBCSTB/H/W wR0, r1
        EXPECT_EQ(r.w(0), b.want);
    }

    struct Insert {
        uint32_t instr;
        uint64_t want;
    };
    for (const Insert& c : {Insert{0xEE612013, 0xFFFFFFFF34FFFFFF}, Insert{0xEE612051, 0xFFFFFFFF1234FFFF},
                            Insert{0xEE612091, 0x00001234FFFFFFFF}}) {
        r.setW(1, ~0ull);
        r.setReg(2, 0x1234);
        ASSERT_TRUE(r.exec(c.instr));  // TINSRB #3, TINSRH #1, TINSRW #1: wR1, r2
        EXPECT_EQ(r.w(1), c.want);
    }

    struct Extract {
        uint32_t instr;
        uint32_t want;
    };
    r.setW(2, 0xCCDDEEFF8899AABB);
    for (const Extract& c : {Extract{0xEE121073, 0x88}, Extract{0xEE12107B, 0xFFFFFF88},
                             Extract{0xEE521079, 0xFFFF8899}, Extract{0xEE521071, 0x8899},
                             Extract{0xEE921071, 0xCCDDEEFF}}) {
        ASSERT_TRUE(r.exec(c.instr));  // TEXTRMUB #3, SB #3, SH #1, UH #1, UW #1: r1, wR2
        EXPECT_EQ(r.reg(1), c.want) << std::hex << c.instr;
    }

    struct Mask {
        uint64_t v;
        uint32_t b, h, w;
    };
    for (const Mask& c : {Mask{0x7F00000100FF80FF, 0x07, 0x1, 0x0}, Mask{0xBA2DE62E12EABBF3, 0xA7, 0xD, 0x2}}) {
        r.setW(2, c.v);
        const uint32_t want[] = {c.b, c.h, c.w};
        for (unsigned k = 0; k < 3; k++) {
            ASSERT_TRUE(r.exec(0xEE121030 | k << 22));  // TMOVMSKB/H/W r1, wR2
            EXPECT_EQ(r.reg(1), want[k]) << std::hex << c.v << " width " << k;
        }
    }
}

// TANDC, TORC and TEXTRC combine or pick wCASF fields into the CPSR flags.
TEST(Pxa270Wmmx, FlagTransfers)
{
    struct Case {
        uint32_t instr;
        uint32_t nzcv;
    };
    // Byte fields F E D C B A 9 8 from the top; halfword fields F D B 9;
    // word fields F B.
    const Case cases[] = {
        {0xEE13F130, 0x8}, {0xEE53F130, 0x9}, {0xEE93F130, 0xB},  // TANDCB/H/W
        {0xEE13F150, 0xF}, {0xEE53F150, 0xF}, {0xEE93F150, 0xF},  // TORCB/H/W
        {0xEE13F172, 0xA}, {0xEE53F171, 0xB}, {0xEE93F170, 0xB},  // TEXTRCB #2, H #1, W #0
    };
    for (const Case& c : cases) {
        WmmxRig r;
        r.setReg(ARM_REG_NUM_CPSR, 0x00000013);
        r.setCtrl(WCASF, 0xFEDCBA98);
        ASSERT_TRUE(r.exec(c.instr)) << std::hex << c.instr;
        EXPECT_EQ(r.cpsr(), c.nzcv << 28 | 0x13) << std::hex << c.instr;
    }
}

TEST(Pxa270Wmmx, DataLoadsAndStores)
{
    constexpr uint32_t B = CoprocRig::RAM_VA + 0x100;
    WmmxRig r;
    for (uint32_t i = 0; i < 64; i++)
        r.ram[0x100 + i] = uint8_t(0xA0 + i);
    struct Case {
        const char* what;
        uint32_t instr;  // wR1 with base r2 unless noted
        uint64_t reg;    // wR1 afterwards
        uint32_t base;   // r2 afterwards
    };
    const Case loads[] = {
        {"WLDRB clears the upper 56 bits", 0xED921004, 0xA4, B},
        {"WLDRH", 0xEDD21004, 0xA5A4, B},
        {"WLDRW, offset in words", 0xED921101, 0xA7A6A5A4, B},
        {"WLDRD", 0xEDD21102, 0xAFAEADACABAAA9A8, B},
        {"WLDRB pre-indexed with write-back", 0xEDB21004, 0xA4, B + 4},
        {"WLDRW post-indexed, down", 0xEC321101, 0xA3A2A1A0, B - 4},
        {"WLDRD post-indexed", 0xECF21102, 0xA7A6A5A4A3A2A1A0, B + 8},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.what);
        r.setW(1, ~0ull);
        r.setReg(2, B);
        r.setCtrl(WCON, 0);
        ASSERT_TRUE(r.exec(c.instr));
        EXPECT_EQ(r.w(1), c.reg);
        EXPECT_EQ(r.reg(2), c.base);
        EXPECT_EQ(r.ctrl(WCON), 2u);
    }

    struct Store {
        const char* what;
        uint32_t instr;
        uint32_t at;    // first byte written
        unsigned size;  // bytes written
        uint32_t base;
    };
    const Store stores[] = {
        {"WSTRB", 0xED821004, B + 4, 1, B},
        {"WSTRH post-indexed", 0xECE21004, B, 2, B + 4},
        {"WSTRW pre-indexed with write-back", 0xEDA21101, B + 4, 4, B + 4},
        {"WSTRD down", 0xED421102, B - 8, 8, B},
    };
    for (const Store& c : stores) {
        SCOPED_TRACE(c.what);
        std::fill(r.ram, r.ram + 0x1000, 0);
        r.setW(1, 0x8877665544332211);
        r.setReg(2, B);
        ASSERT_TRUE(r.exec(c.instr));
        EXPECT_EQ(r.reg(2), c.base);
        for (uint32_t a = B - 16; a < B + 16; a++) {
            const unsigned k = a - c.at;
            EXPECT_EQ(r.ram[a - CoprocRig::RAM_VA], k < c.size ? 0x11 * (k + 1) : 0) << std::hex << a;
        }
    }
}

// A PC base reads as the instruction's address + 8, as for ARM loads.
TEST(Pxa270Wmmx, PcRelativeLoad)
{
    WmmxRig r;
    constexpr uint32_t pc = CoprocRig::RAM_VA + 0x200;
    r.wr32(pc + 8 + 16, 0x11223344);
    r.wr32(pc + 8 + 20, 0x55667788);
    ASSERT_TRUE(r.exec(0xEDDF5104, pc));  // WLDRD wR5, [pc, #16]
    EXPECT_EQ(r.w(5), 0x5566778811223344u);
}

// WLDRW/WSTRW of wCx: the unconditional forms on coprocessor 1.
TEST(Pxa270Wmmx, ControlRegisterLoadsAndStores)
{
    constexpr uint32_t B = CoprocRig::RAM_VA + 0x100;
    WmmxRig r;
    r.setReg(2, B);
    r.wr32(B + 4, 0xCAFEF00D);
    ASSERT_TRUE(r.exec(0xFD928101));  // WLDRW wCGR0, [r2, #4]
    EXPECT_EQ(r.ctrl(WCGR0), 0xCAFEF00Du);
    r.setReg(3, B + 16);
    r.wr32(B + 16, 0x0000FFFF);
    ASSERT_TRUE(r.exec(0xFC339102));  // WLDRW wCGR1, [r3], #-8
    EXPECT_EQ(r.ctrl(WCGR0 + 1), 0xFFFFu);
    EXPECT_EQ(r.reg(3), B + 8);
    r.wr32(B, 0xFFFFFFFF);
    ASSERT_TRUE(r.exec(0xFD921100));  // WLDRW wCon, [r2]: only the two update bits
    EXPECT_EQ(r.ctrl(WCON), 3u);

    r.setCtrl(WCSSF, 0x5A);
    r.setCtrl(WCON, 0);
    ASSERT_TRUE(r.exec(0xFD822101));  // WSTRW wCSSF, [r2, #4]
    EXPECT_EQ(r.rd32(B + 4), 0x5Au);
    EXPECT_EQ(r.ctrl(WCON), 1u);  // a control-register store reports an update
    ASSERT_TRUE(r.exec(0xFD820100));  // WSTRW wCID, [r2]
    EXPECT_EQ(r.rd32(B), 0x69051000u);
    ASSERT_TRUE(r.exec(0xFD821100));  // WSTRW wCon, [r2]
    EXPECT_EQ(r.rd32(B), 1u);

    for (uint32_t instr : {0xFD920101u,    // WLDRW wCID
                           0xFD924101u,    // no register 4
                           0xFD92C101u,    // nor 12
                           0xFD824101u,    // store of 4
                           0xFDD28101u,    // N set
                           0xFD928001u})   // coprocessor 0
        r.expectUndefined(instr);
}

// A failed access leaves the register and the base as they were.
TEST(Pxa270Wmmx, FailedAccessIsUndefined)
{
    WmmxRig r;
    r.setW(1, 0x1111111111111111);
    r.setReg(2, 0x40000000);
    r.expectUndefined(0xEDF21102);  // WLDRD wR1, [r2, #8]!
    EXPECT_EQ(r.reg(2), 0x40000000u);
    // The second word of a doubleword beyond the end of memory.
    r.setReg(2, CoprocRig::RAM_VA + CoprocRig::RAM_SIZE - 4);
    r.expectUndefined(0xECF21102);  // WLDRD wR1, [r2], #8
    EXPECT_EQ(r.w(1), 0x1111111111111111u);
    EXPECT_EQ(r.reg(2), CoprocRig::RAM_VA + CoprocRig::RAM_SIZE - 4);
}

TEST(Pxa270Wmmx, UndefinedEncodings)
{
    WmmxRig r;
    const uint32_t undefined[] = {
        0xFE010002,  // CDP2 (WOR in the unconditional space)
        0xEE410002,  // coprocessor 0, op2 0, op1 4
        0xEE010042,  // byte shifts
        0xEE210062,  // WCMP kind 2
        0xEE110082,  // WPACK of bytes
        0xEE3100E0,  // WUNPCK kind 3
        0xEEC100E0,  // WUNPCK of doublewords
        0xEE910102,  // coprocessor 1, op2 0, op1 9
        0xEE810122,  // WSAD of words
        0xEE41014C,  // WSRAHG with CRm 12
        0xEE410144,  // WSRAHG with CRm 4
        0xEEC10162,  // WMAX type 6
        0xEE210182,  // WADD kind 2
        0xEEC10182,  // WADD of doublewords
        0xEE1101C0,  // WACC op1 1
        0xEEC101C0,  // WACC of doublewords
        0xEE101010,  // MRC coprocessor 0, op1 0, op2 0
        0xEE801010,  // MCR coprocessor 0, op1 4
        0xEE401030,  // TBCST op2 1
        0xEE401011,  // TBCST with CRm set
        0xEE6120D3,  // TINSR of doublewords
        0xEE121039,  // TMOVMSK with CRm set
        0xEED21070,  // TEXTRM of doublewords
        0xEE13F138,  // TANDC with CRm set
        0xEE13F178,  // TEXTRC element 8
        0xEE23F130,  // TANDC op1 1
        0xEE13F190,  // coprocessor 1 MRC op2 4 on wCASF
    };
    for (uint32_t instr : undefined)
        r.expectUndefined(instr);
}

}  // namespace
