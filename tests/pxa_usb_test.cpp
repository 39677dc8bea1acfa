// PXA25x and PXA27x USB device controllers: register masks, the refused
// registers and the FIFO stop line.
#include "mem.h"
#include "pxa255_UDC.h"
#include "pxa270_UDC.h"

#include <gtest/gtest.h>

namespace {

struct UdcRig {
    ArmMem* mem = memInit();

    explicit UdcRig(bool gen2)
    {
        if (gen2)
            pxa270UdcInit(mem, nullptr, nullptr);
        else
            pxa255UdcInit(mem, nullptr, nullptr);
    }
    bool access(uint32_t off, uint8_t size, bool write, uint32_t* v)
    {
        return memAccess(mem, PXA_UDC_BASE + off, size,
                         (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR, v);
    }
    uint32_t rd(uint32_t off)
    {
        uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(access(off, 4, false, &v)) << std::hex << "read of 0x" << off;
        return v;
    }
    void wr(uint32_t off, uint32_t v) { EXPECT_TRUE(access(off, 4, true, &v)) << std::hex << "write of 0x" << off; }
    bool refused(uint32_t off, bool write)
    {
        uint32_t v = 0;
        return !access(off, 4, write, &v);
    }
};

TEST(Pxa255Udc, RegistersAndMasks)
{
    UdcRig r(false);
    EXPECT_EQ(r.rd(0x000), 0xA0u);
    EXPECT_EQ(r.rd(0x004), 0u);
    EXPECT_EQ(r.rd(0x050), 0xFFu);
    EXPECT_EQ(r.rd(0x054), 0xFFu);
    r.wr(0x000, 0x12345678);
    EXPECT_EQ(r.rd(0x000), 0x78u);
    r.wr(0x004, 0x12345678);
    EXPECT_EQ(r.rd(0x004), 0x12345678u);
    r.wr(0x050, 0xABCD);
    r.wr(0x054, 0x0102);
    EXPECT_EQ(r.rd(0x050), 0xCDu);
    EXPECT_EQ(r.rd(0x054), 0x02u);
    for (uint32_t off : {0x008u, 0x010u, 0x04Cu, 0x058u, 0x080u, 0xFFCu}) {
        EXPECT_TRUE(r.refused(off, false)) << off;
        EXPECT_TRUE(r.refused(off, true)) << off;
    }
}

TEST(Pxa270Udc, ControlRegister)
{
    UdcRig r(true);
    EXPECT_EQ(r.rd(0x000), 0u);
    r.wr(0x000, 0x00000001);  // enable
    EXPECT_EQ(r.rd(0x000), 0x00000001u);
    r.wr(0x000, 0x0000001C);  // bits 2-4 written as 1 clear; bit 0 follows the value
    EXPECT_EQ(r.rd(0x000), 0x00000000u);
    // Only bits 0 and 31 are taken from a value; the kept bits stay as they
    // are (0 here), the others never set.
    r.wr(0x000, 0xFFFFFFE3);
    EXPECT_EQ(r.rd(0x000), 0x80000001u);
}

TEST(Pxa270Udc, RegisterMasks)
{
    struct Case {
        uint32_t off, written, readBack;
    };
    const Case cases[] = {
        {0x004, 0xFFFFFFFF, 0xFFFFFFFF},  // UDCICR0
        {0x008, 0xFFFFFFFF, 0xF800FFFF},  // UDCICR1
        {0x014, 0xFFFFFFFF, 0x00000000},  // UDCFNR: read-only
        {0x018, 0xFFFFFFFF, 0x010303FF},  // UDCOTGICR
        {0x020, 0xFFFFFFFF, 0x070307FF},  // UP2OCR
        {0x024, 0xFFFFFFFF, 0x00000003},  // UP3OCR
        {0x404, 0xFFFFFFFF, 0x07FFFFFF},  // UDCCRA (endpoint 1)
        {0x45C, 0x12345678, 0x02345678},  // UDCCRX (endpoint 23)
        {0x200, 0xFFFFFFFF, 0x00000000},  // UDCBCR0: read-only
        {0x25C, 0xFFFFFFFF, 0x00000000},  // UDCBCR23
    };
    for (const Case& c : cases) {
        UdcRig r(true);
        r.wr(c.off, c.written);
        EXPECT_EQ(r.rd(c.off), c.readBack) << std::hex << "offset 0x" << c.off;
    }
    UdcRig r(true);
    EXPECT_EQ(r.rd(0x020), 0x00030000u);  // UP2OCR reset value
}

// Nothing ever sets an interrupt status bit; writing 1s (as a driver does to
// acknowledge) leaves them clear.
TEST(Pxa270Udc, InterruptStatusStaysClear)
{
    UdcRig r(true);
    for (uint32_t off : {0x00Cu, 0x010u, 0x01Cu}) {
        r.wr(off, 0xFFFFFFFF);
        EXPECT_EQ(r.rd(off), 0u) << off;
    }
}

TEST(Pxa270Udc, EndpointControlAndStatus)
{
    UdcRig r(true);
    // Endpoint 5: bits 3, 5, 7, 8 settable; 7 and 8 then stick.
    r.wr(0x104 + 4 * 4, 0xFFFF);
    EXPECT_EQ(r.rd(0x114), 0x1A8u);  // bits 1, 2 and 4 are write-one-to-clear
    r.wr(0x114, 0x16);  // clears bits 1-5: 3 and 5 come from the value
    EXPECT_EQ(r.rd(0x114), 0x180u);
    EXPECT_EQ(r.rd(0x110), 0u);  // endpoint 4 untouched

    // Endpoint 0: bits 1-3 and 9 settable; bit 9 does not stick.
    r.wr(0x100, 0x20E);
    EXPECT_EQ(r.rd(0x100), 0x20Eu);
    r.wr(0x100, 0);
    EXPECT_EQ(r.rd(0x100), 0x00Eu);
    r.wr(0x100, 0x191);
    EXPECT_EQ(r.rd(0x100), 0x00Eu);
}

TEST(Pxa270Udc, UnmodelledOffsetsAreRefused)
{
    UdcRig r(true);
    for (uint32_t off : {0x028u, 0x0FCu, 0x160u, 0x260u, 0x360u, 0x400u, 0x460u, 0x102u, 0xFFCu}) {
        EXPECT_TRUE(r.refused(off, false)) << std::hex << off;
        EXPECT_TRUE(r.refused(off, true)) << std::hex << off;
    }
}

TEST(PxaUdc, WrongSizeIsReportedAndRefused)
{
    for (bool gen2 : {false, true}) {
        UdcRig r(gen2);
        uint32_t v = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.access(0, 2, false, &v));
        EXPECT_FALSE(r.access(4, 1, true, &v));
        const std::string fn = gen2 ? "pxa270UdcPrvMemAccessF" : "pxa255UdcPrvMemAccessF";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), fn + ": Unexpected read of 2 bytes to 0x40600000\n" + fn +
                                                              ": Unexpected write of 1 bytes to 0x40600004\n");
    }
}

TEST(Pxa270UdcDeathTest, EndpointFifoAccessStops)
{
    EXPECT_DEATH(
        {
            UdcRig r(true);
            r.rd(0x300);
        },
        "^FIFO R for USB EP 0\n");
    EXPECT_DEATH(
        {
            UdcRig r(true);
            r.wr(0x35C, 1);
        },
        "^FIFO W for USB EP 23\n");
}

}  // namespace
