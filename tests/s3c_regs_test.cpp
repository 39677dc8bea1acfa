// The S3C24xx register files: UARTs, clock and power manager, memory
// controller, USB device controller and SDIO host keep what the guest writes
// under their field masks, refuse what they do not have, and stay idle.
#include "s3c24xx_IC.h"
#include "s3c24xx_MemCtrl.h"
#include "s3c24xx_PwrClk.h"
#include "s3c24xx_SDIO.h"
#include "s3c24xx_UART.h"
#include "s3c24xx_USB.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t SUBSRCPND = S3C24XX_IC_BASE + 0x18, SRCPND = S3C24XX_IC_BASE;

// One register's check: `reset` is expected before the write, `read` after `written` has been
// stored, so `read` shows which bits the register keeps.
struct Field {
    uint32_t pa, reset, written, read;
};

// Each test boots its own SoC, without a ROM, and so starts from the reset values.
class S3cRegs : public testing::Test {
protected:
    SoC* soc = s3cBoot();
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    // Reads all the reset values before the first write, so that a write which disturbs another
    // register cannot blur them. The registers keep what the second pass wrote, and later checks
    // build on that.
    void checkFields(const std::vector<Field>& fields)
    {
        for (const Field& f : fields)
            EXPECT_EQ(rd(f.pa), f.reset) << std::hex << "reset of 0x" << f.pa;
        for (const Field& f : fields) {
            wr(f.pa, f.written);
            EXPECT_EQ(rd(f.pa), f.read) << std::hex << "0x" << f.pa << " after 0x" << f.written;
        }
    }
    // Expects the access to fail and returns what it printed, so that the caller can compare the
    // whole message. Stderr is captured only around the access.
    std::string refusedWithLine(uint32_t pa, uint8_t size, bool write)
    {
        uint32_t v = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(s3cTryAccess(soc, pa, size, write, &v)) << std::hex << pa;
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(S3cRegs, ClockAndPowerManager)
{
    constexpr uint32_t B = S3C24XX_CLOCK_PWR_MGR_BASE;
    // All ones make the mask visible: MPLLCON returns 0xFF3F3, so bits 0-1, 4-9 and 12-19 are kept
    // and the gaps read as zero.
    checkFields({
        {B + 0x00, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // LOCKTIME
        {B + 0x04, 0x0005C080, 0xFFFFFFFF, 0xFF3F3},     // MPLLCON
        {B + 0x08, 0x00028080, 0xFFFFFFFF, 0xFF3F3},     // UPLLCON
        {B + 0x0C, 0x00FFFFF0, 0xFFFFFFFF, 0xFFFFFFFF},  // CLKCON: its idle bit stops nothing
        {B + 0x10, 0x04, 0xFF, 0xB3},                    // CLKSLOW
        {B + 0x14, 0x00, 0xFF, 0xF},                     // CLKDIVN
        {B + 0x18, 0x0000, 0xFFFF, 0x131F},              // CAMDIVN
    });
    EXPECT_EQ(refusedWithLine(B + 0x0C, 2, false),
              "s3c24xxPwrClkPrvClockMgrMemAccessF: Unexpected read of 2 bytes to 0x4c00000c\n");
}

TEST_F(S3cRegs, MemoryController)
{
    constexpr uint32_t B = S3C24XX_MEM_CTRL_BASE;
    std::vector<Field> fields = {{B + 0x00, 0, 0xFFFFFFFF, 0xFFFFFFF6}};  // BWSCON
    // Eight registers of one layout fill offsets 0x04 to 0x20 (n = 7 gives 0x04 + 28), right up to
    // REFRESH at 0x24.
    for (uint32_t n = 0; n < 8; n++)
        fields.push_back({B + 0x04 + 4 * n, 0x700, 0xFFFFFFFF, 0x1FFFF});
    fields.push_back({B + 0x24, 0x00AC0000, 0xFFFFFFFF, 0xFC07FF});  // REFRESH
    fields.push_back({B + 0x28, 0, 0xFF, 0xB7});                     // BANKSIZE
    fields.push_back({B + 0x2C, 0, 0xFFFF, 0x3FF});                  // MRSRB6
    fields.push_back({B + 0x30, 0, 0xFFFF, 0x3FF});                  // MRSRB7
    checkFields(fields);
    EXPECT_EQ(refusedWithLine(B + 0x04, 1, true),
              "s3c24xxMemCtrlPrvClockMgrMemAccessF: Unexpected write of 1 bytes to 0x48000004\n");
}

TEST_F(S3cRegs, UartsAreIdleRegisterFiles)
{
    for (uint32_t base : {S3C24XX_UART0_BASE, S3C24XX_UART1_BASE, S3C24XX_UART2_BASE}) {
        SCOPED_TRACE(base);
        checkFields({
            {base + 0x00, 0, 0xFF, 0x7F},      // ULCON
            {base + 0x04, 0, 0xFFFF, 0x7EF},   // UCON
            {base + 0x08, 0, 0x07, 0x01},      // UFCON: the FIFO resets are not kept
            {base + 0x0C, 0, 0xFF, 0x11},      // UMCON
            {base + 0x28, 0, 0x12345, 0x2345},  // UBRDIV
        });
        for (char c : std::string("hello")) {
            uint8_t b = uint8_t(c);
            EXPECT_TRUE(s3cTryAccess(soc, base + 0x20, 1, true, &b)) << "UTXH takes and drops it";
        }
        EXPECT_EQ(rd(base + 0x10), 6u) << "UTRSTAT: transmitter empty, nothing received";
        EXPECT_EQ(rd(base + 0x14), 0u);
        EXPECT_EQ(rd(base + 0x18), 0u);
        EXPECT_EQ(rd(base + 0x1C), 0u);
        EXPECT_EQ(rd(base + 0x24), 0u);
        // UCON still holds 0x7EF from checkFields, so its low byte is 0xEF.
        EXPECT_EQ(s3cRead8(soc, base + 0x04), 0xEFu) << "a byte read gives the low byte";
        // UBRDIV holds 0x2345 here. A byte write that merged would leave 0x233F; reading 0x3F
        // shows that the upper bits are cleared.
        uint8_t b = 0x3F;
        EXPECT_TRUE(s3cTryAccess(soc, base + 0x28, 1, true, &b));
        EXPECT_EQ(rd(base + 0x28), 0x3Fu) << "a byte write is the whole value";
        uint32_t v = 0;
        // The status and receive registers refuse writes, UTXH at 0x20 refuses reads, and 0x2C
        // refuses both.
        for (uint32_t off : {0x10u, 0x14u, 0x18u, 0x1Cu, 0x24u, 0x2Cu})
            EXPECT_FALSE(s3cTryAccess(soc, base + off, 4, true, &v)) << std::hex << off;
        for (uint32_t off : {0x20u, 0x2Cu})
            EXPECT_FALSE(s3cTryAccess(soc, base + off, 4, false, &v)) << std::hex << off;
    }
    char line[80];
    snprintf(line, sizeof line, "socUartPrvMemAccessF: Unexpected read of 2 bytes to 0x%08x\n", S3C24XX_UART1_BASE + 4);
    EXPECT_EQ(refusedWithLine(S3C24XX_UART1_BASE + 4, 2, false), line);
}

// A UART's accesses lower its own sub-sources and nobody else's.
TEST_F(S3cRegs, UartAccessLowersOnlyItsOwnLines)
{
    // One line is raised on each UART, so an access that cleared too much would show in SUBSRCPND.
    for (uint8_t n : {S3C24XX_I_UART0_TX, S3C24XX_I_UART1_RX, S3C24XX_I_UART2_ERR})
        socIcInt(soc->ic, n, true);
    // A plain read of ULCON is enough to drop UART1's line; bits 1 (UART0) and 8 (UART2) must
    // survive it.
    rd(S3C24XX_UART1_BASE);
    EXPECT_EQ(rd(SUBSRCPND), 1u << 1 | 1u << 8);
    wr(S3C24XX_UART0_BASE, 3);
    EXPECT_EQ(rd(SUBSRCPND), 1u << 8);
}

TEST_F(S3cRegs, UsbDeviceController)
{
    constexpr uint32_t B = S3C24XX_USB_BASE;
    constexpr uint32_t INDEX = B + 0x178, MAXP = B + 0x180, IN_CSR1 = B + 0x184, IN_CSR2 = B + 0x188,
                       OUT_CSR1 = B + 0x190, OUT_CSR2 = B + 0x194;
    checkFields({
        {B + 0x144, 0, 0xFF, 0x0F},     // PWR_REG
        {B + 0x148, 0, 0xFF, 0},        // EP_INT_REG: write 1 to clear
        {B + 0x158, 0, 0xFF, 0},        // USB_INT_REG
        {B + 0x15C, 0xFF, 0xFF, 0x1F},  // EP_INT_EN_REG
        {B + 0x16C, 0x04, 0xFF, 0x05},  // USB_INT_EN_REG
    });
    // INDEX selects which endpoint's registers appear at the shared addresses, so it has to be
    // written before looking at another endpoint.
    for (uint32_t ep = 0; ep < 5; ep++) {
        wr(INDEX, ep);
        EXPECT_EQ(rd(IN_CSR2), 0x20u) << ep;
    }
    wr(INDEX, 3);
    wr(MAXP, 0xFF);
    wr(IN_CSR1, 0xFF);
    wr(OUT_CSR1, 0xFF);
    wr(OUT_CSR2, 0xFF);
    EXPECT_EQ(rd(MAXP), 0x0Fu);
    EXPECT_EQ(rd(IN_CSR1), 0xEEu) << "the controller's status bits stay";
    EXPECT_EQ(rd(OUT_CSR1), 0xB0u);
    EXPECT_EQ(rd(OUT_CSR2), 0xE0u);
    // Endpoint 3 was given MAXP 0x0F; endpoint 2 still reading 0 shows that each keeps its own
    // value.
    wr(INDEX, 2);
    EXPECT_EQ(rd(MAXP), 0u) << "another endpoint";
    // 7 is beyond the five endpoints used above; INDEX ends at 0, not at 7 or the previous 2.
    wr(INDEX, 7);
    EXPECT_EQ(rd(INDEX), 0u);
    EXPECT_EQ(s3cRead8(soc, B + 0x15C), 0x1Fu);
    uint32_t v = 0;
    for (uint32_t off : {0x140u, 0x170u, 0x174u, 0x1C0u})
        EXPECT_FALSE(s3cTryAccess(soc, B + off, 4, false, &v)) << std::hex << off;
    EXPECT_EQ(refusedWithLine(B + 0x144, 2, false),
              "s3c24xxUsbPrvMemAccessF: Unexpected read of 2 bytes to 0x52000144\n");
}

TEST_F(S3cRegs, SdioHostWithoutACard)
{
    constexpr uint32_t B = S3C24XX_SDIO_BASE;
    // The chips place the interrupt mask and the data FIFO differently: 0x3C is the mask on the
    // S3C2440 but the FIFO on the S3C2410, where touching it ends the process.
    const uint32_t imsk = B + (kIs2440 ? 0x3C : 0x40);
    checkFields({
        {B + 0x00, 0, 0xFF, 0x3D},             // SDICON
        {B + 0x04, 0, 0x1FF, 0xFF},            // SDIPRE
        {B + 0x08, 0, 0x12345678, 0x12345678},  // SDICARG
        {B + 0x0C, 0, 0x100 | 0x40, 0x140},    // SDICCON: a start bit, and nothing starts
        {B + 0x24, 0, 0xFFFFFFFF, 0x7FFFFF},   // SDIDTIMER
        {B + 0x28, 0, 0xFFFF, 0xFFF},          // SDIBSIZE
        {B + 0x2C, 0, 0xFFFFFFFF, 0x1FFFFFF},  // SDIDCON
        {imsk, 0, 0xFFFFFFFF, 0x3FFDF},        // SDIIMSK
    });
    // checkFields left the start bit set in SDICCON; a zero status and no pending SDIO interrupt
    // show that no command was carried out.
    EXPECT_EQ(rd(B + 0x10), 0u) << "SDICSTA: no command ran";
    EXPECT_EQ(rd(SRCPND) >> S3C24XX_I_SDIO & 1, 0u);
    EXPECT_EQ(s3cRead8(soc, B), 0x3Du);
    uint16_t h = 0;
    EXPECT_TRUE(s3cTryAccess(soc, B + 0x28, 2, false, &h));
    EXPECT_EQ(h, 0xFFF);
    uint32_t v = 0;
    EXPECT_FALSE(s3cTryAccess(soc, B + 0x08, 1, true, &v)) << "SDICARG takes words only";
    EXPECT_FALSE(s3cTryAccess(soc, B + 0x14, 4, true, &v)) << "responses are read-only";
    // A halfword read of 0x30 is refused by returning false, while a word read, checked at the
    // end, stops the process.
    EXPECT_FALSE(s3cTryAccess(soc, B + 0x30, 2, false, &v));
    if (!kIs2440) {
        EXPECT_FALSE(s3cTryAccess(soc, B + 0x44, 4, false, &v)) << "the S3C2410's data register is one word";
    }
    const uint32_t fifo = B + (kIs2440 ? 0x4C : 0x3C);
    // EXPECT_DEATH makes the access in a child process, so the test goes on afterwards. The
    // leading ^ demands that the message starts the child's output.
    EXPECT_DEATH(s3cTryAccess(soc, fifo, 4, false, &v), "^SDIO FIFO R unimpl\n");
    EXPECT_DEATH(s3cTryAccess(soc, fifo, 1, true, &v), "^SDIO FIFO W unimpl\n");
    EXPECT_DEATH(s3cTryAccess(soc, B + 0x30, 4, false, &v), "^not implemented: SDIDCNT\n");
}

}  // namespace
