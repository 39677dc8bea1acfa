// PXA27x keypad controller: contacts from the board, automatic and manual
// scans, the interrupt line and the register decoder, over the bus.
#include "mem.h"
#include "pxa270_KPC.h"

#include <gtest/gtest.h>

// The controller's view of the interrupt controller: it only drives its
// line, so a recording stand-in shows the line's level.
struct SocIc {
    bool line[64];
};
void socIcInt(SocIc* ic, uint_fast8_t intNum, bool raise)
{
    ic->line[intNum] = raise;
}

namespace {

constexpr uint32_t KPC = 0x00, KPDK = 0x08, KPREC = 0x10, KPMK = 0x18, KPAS = 0x20, KPASMKP0 = 0x28,
                   KPKDI = 0x48;
constexpr uint32_t ME = 1u << 12, MIE = 1u << 11, ASACT = 1u << 29, IMKP = 1u << 21, AS = 1u << 30,
                   MI = 1u << 22;
constexpr uint32_t MS(unsigned col)
{
    return 1u << (13 + col);
}
constexpr uint32_t MKCN(unsigned last)
{
    return last << 23;
}
constexpr uint32_t MKRN(unsigned last)
{
    return last << 26;
}
constexpr uint8_t KEYPAD_IRQ = 4;

struct KpcRig {
    ArmMem* mem = memInit();
    SocIc ic{};
    PxaKpc* kpc = pxaKpcInit(mem, &ic);

    bool access(uint32_t off, uint8_t size, bool write, uint32_t* v)
    {
        return memAccess(mem, PXA270_KPC_BASE + off, size,
                         (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR, v);
    }
    uint32_t rd(uint32_t off)
    {
        uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(access(off, 4, false, &v)) << "read of " << off;
        return v;
    }
    void wr(uint32_t off, uint32_t v) { EXPECT_TRUE(access(off, 4, true, &v)) << "write of " << off; }
    void key(unsigned row, unsigned col, bool down) { pxaKpcMatrixKeyChange(kpc, uint8_t(row), uint8_t(col), down); }
    bool irq() const { return ic.line[KEYPAD_IRQ]; }
};

TEST(PxaKpc, ResetValues)
{
    KpcRig r;
    EXPECT_EQ(r.rd(KPC), 0u);
    EXPECT_EQ(r.rd(KPDK), 0xFFu);  // no direct key down (inputs read inverted)
    EXPECT_EQ(r.rd(KPREC), 0u);
    EXPECT_EQ(r.rd(KPMK), 0u);
    EXPECT_EQ(r.rd(KPAS), 0xFFu);
    for (unsigned i = 0; i < 4; i++)
        EXPECT_EQ(r.rd(KPASMKP0 + 8 * i), 0u);
    EXPECT_EQ(r.rd(KPKDI), 0x64u);
    EXPECT_FALSE(r.irq());
}

TEST(PxaKpc, AutomaticScanReportsTheSingleKeyAndInterrupts)
{
    KpcRig r;
    r.wr(KPC, 0x29801800);  // scan on activity, rows 0-2, columns 0-3, matrix on, interrupt enabled
    EXPECT_FALSE(r.irq());
    r.key(1, 2, true);
    EXPECT_EQ(r.rd(KPAS), 0x04000012u);  // one key, row 1, column 2
    EXPECT_EQ(r.rd(KPASMKP0), 0u);
    EXPECT_EQ(r.rd(KPASMKP0 + 8), 0x00000002u);  // column 2 in the low half of KPASMKP1
    EXPECT_TRUE(r.irq());
    EXPECT_EQ(r.rd(KPMK) >> 31, 1u);  // a matrix key changed, cleared by the read
    EXPECT_EQ(r.rd(KPMK) >> 31, 0u);

    EXPECT_EQ(r.rd(KPC), 0x29801800 | MI);
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(KPC), 0x29801800u);

    r.key(1, 2, false);
    EXPECT_TRUE(r.irq());                // the pattern changed again
    EXPECT_EQ(r.rd(KPAS), 0x00000000u);  // nothing down
    EXPECT_EQ(r.rd(KPASMKP0 + 8), 0u);
}

TEST(PxaKpc, AutomaticScanWithSeveralKeys)
{
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> keys;  // (row, column)
        uint32_t kpas;
        uint32_t kpasmkp[4];
    };
    const Case cases[] = {
        {"two in one column", {{0, 1}, {3, 1}}, 0x100000FF, {0x00090000, 0, 0, 0}},
        {"one each in two columns", {{2, 0}, {1, 7}}, 0x100000FF, {0x00000004, 0, 0, 0x00020000}},
        {"a row beyond the last row", {{5, 3}}, 0x00000000, {0, 0, 0, 0}},
        {"a column beyond the last column", {{0, 4}}, 0x00000000, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KpcRig r;
        const uint32_t kpc = ASACT | MKRN(3) | MKCN(c.keys.back().second == 7 ? 7 : 3) | ME | MIE;
        r.wr(KPC, kpc);
        for (auto [row, col] : c.keys)
            r.key(row, col, true);
        EXPECT_EQ(r.rd(KPAS), c.kpas);
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(r.rd(KPASMKP0 + 8 * i), c.kpasmkp[i]) << "KPASMKP" << i;
    }
}

TEST(PxaKpc, SecondPressOfAKeyAlreadyDownChangesNothing)
{
    KpcRig r;
    r.wr(KPC, ASACT | MKRN(3) | MKCN(3) | ME | MIE);
    r.key(0, 0, true);
    r.rd(KPC);
    r.rd(KPMK);
    EXPECT_FALSE(r.irq());
    r.key(0, 0, true);
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(KPMK), 0u);
    EXPECT_EQ(r.rd(KPAS), 0x04000000u);
    r.key(0, 0, false);
    r.key(0, 0, false);
    EXPECT_EQ(r.rd(KPAS), 0u);
}

TEST(PxaKpc, IgnoringMultipleKeysScansOnlyOnOneDownOrAllUp)
{
    KpcRig r;
    r.wr(KPC, ASACT | IMKP | MKRN(3) | MKCN(3) | ME | MIE);
    r.key(1, 1, true);
    EXPECT_EQ(r.rd(KPAS), 0x04000011u);
    r.rd(KPC);
    r.key(2, 2, true);  // a second key: no scan, no interrupt
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(KPAS), 0x04000011u);
    EXPECT_EQ(r.rd(KPASMKP0 + 8), 0u);
    r.key(1, 1, false);  // one key still down: no scan
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(KPAS), 0x04000011u);
    r.key(2, 2, false);  // all up: scan
    EXPECT_TRUE(r.irq());
    EXPECT_EQ(r.rd(KPAS), 0u);
}

// In manual scan the guest drives columns through MS0-MS7 (KPC bits 13-20)
// and reads the rows of the driven columns in KPMK.
TEST(PxaKpc, ManualScanReadsTheDrivenColumns)
{
    KpcRig r;
    r.key(0, 0, true);
    r.key(1, 1, true);
    r.key(2, 2, true);
    r.key(3, 1, true);
    struct Case {
        uint32_t ms;
        uint32_t kpmk;
    };
    const Case cases[] = {
        {0, 0x0},
        {MS(0), 0x1},
        {MS(1), 0xA},
        {MS(0) | MS(2), 0x5},
        {MS(3), 0x0},
        {MS(0) | MS(1) | MS(2) | MS(7), 0xF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        r.wr(KPC, ME | MIE | MKRN(7) | MKCN(7) | c.ms);
        EXPECT_EQ(r.rd(KPMK), c.kpmk);
        EXPECT_EQ(r.irq(), c.kpmk != 0);
        r.rd(KPC);
    }
    // Rows beyond MKRN and columns beyond MKCN are not seen.
    r.wr(KPC, ME | MKRN(2) | MKCN(1) | MS(1) | MS(2));
    EXPECT_EQ(r.rd(KPMK), 0x2u);
}

TEST(PxaKpc, ManualScanFollowsKeyChanges)
{
    KpcRig r;
    r.wr(KPC, ME | MIE | MKRN(3) | MKCN(3) | MS(2));
    r.key(3, 2, true);
    EXPECT_EQ(r.rd(KPMK), 0x8u);  // the scan result replaces the change bit
    EXPECT_TRUE(r.irq());
    r.rd(KPC);
    r.key(0, 1, true);  // an undriven column
    EXPECT_EQ(r.rd(KPMK), 0x8u);
}

TEST(PxaKpc, StartingAnAutomaticScanByHand)
{
    KpcRig r;
    r.key(2, 1, true);
    r.wr(KPC, ME | MIE | MKRN(3) | MKCN(3) | AS);
    EXPECT_EQ(r.rd(KPAS), 0x04000021u);
    EXPECT_FALSE(r.irq());  // a started scan does not interrupt
    EXPECT_EQ(r.rd(KPC), ME | MIE | MKRN(3) | MKCN(3));  // and is over at once
}

TEST(PxaKpc, WritesKeepTheStatusBitsAndTheLineFollowsTheEnables)
{
    KpcRig r;
    r.wr(KPC, ASACT | ME | MIE | MKCN(1) | MKRN(1));
    r.key(0, 0, true);
    EXPECT_TRUE(r.irq());
    r.wr(KPC, ASACT | ME | MIE | MKCN(1) | MKRN(1) | MI | (1u << 5) | (1u << 10) | (1u << 31));
    EXPECT_TRUE(r.irq());  // same pattern: no new interrupt, but the old one stays
    r.wr(KPC, ASACT | MKCN(1) | MKRN(1));
    EXPECT_FALSE(r.irq());  // matrix off
    r.wr(KPC, ASACT | ME | MIE | MKCN(1) | MKRN(1));
    EXPECT_TRUE(r.irq());
    EXPECT_EQ(r.rd(KPC), ASACT | ME | MIE | MKCN(1) | MKRN(1) | MI);
}

TEST(PxaKpc, DirectKeysAndRotaryEncodersReadIdle)
{
    KpcRig r;
    r.wr(KPDK, 0);
    r.wr(KPC, 1u << 2);  // rotary encoder 0 takes direct inputs 0-1
    EXPECT_EQ(r.rd(KPDK), 0xFCu);
    r.wr(KPC, 3u << 2);
    EXPECT_EQ(r.rd(KPDK), 0xF0u);

    r.wr(KPREC, 0xFFFFFFFF);
    EXPECT_EQ(r.rd(KPREC), 0xC0FFC0FFu);
    EXPECT_EQ(r.rd(KPREC), 0x00FF00FFu);  // the overflow bits clear on read
    r.wr(KPREC, 0x12345678);
    EXPECT_EQ(r.rd(KPREC), 0x00344078u);

    r.wr(KPKDI, 0xABCD1234);
    EXPECT_EQ(r.rd(KPKDI), 0x1234u);
    r.wr(KPAS, 0);  // read-only registers ignore writes
    r.wr(KPMK, 0xFF);
    EXPECT_EQ(r.rd(KPAS), 0xFFu);
    EXPECT_EQ(r.rd(KPMK), 0u);
}

TEST(PxaKpc, OnlyWordsAtTheRegisterOffsetsExist)
{
    KpcRig r;
    struct Case {
        uint32_t off;
        uint8_t size;
        bool write;
        const char* line;
    };
    const Case cases[] = {
        {0x04, 4, false, "pxaKpcPrvMemAccessF: Unexpected read of 4 bytes to 0x41500004\n"},
        {0x44, 4, true, "pxaKpcPrvMemAccessF: Unexpected write of 4 bytes to 0x41500044\n"},
        {0x00, 2, false, "pxaKpcPrvMemAccessF: Unexpected read of 2 bytes to 0x41500000\n"},
        {0x20, 1, true, "pxaKpcPrvMemAccessF: Unexpected write of 1 bytes to 0x41500020\n"},
    };
    for (const Case& c : cases) {
        uint32_t v = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.access(c.off, c.size, c.write, &v));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(PxaKpc, ContactsOutsideTheMatrixAreIgnored)
{
    KpcRig r;
    r.wr(KPC, ASACT | ME | MIE | MKCN(7) | MKRN(7));
    r.key(8, 0, true);
    r.key(0, 8, true);
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(KPMK), 0u);
}

}  // namespace
