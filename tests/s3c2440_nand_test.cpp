// The S3C2440 NAND controller against the NAND chip model: commands,
// addresses and data through the registers, the main and spare ECC and their
// comparison, the ready/busy edge and the lock registers.
#include "nand.h"
#include "s3c24xx_IC.h"
#include "s3c24xx_NAND.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t N = S3C2440_NAND_BASE;
constexpr uint32_t NFCONF = N + 0x00, NFCONT = N + 0x04, NFCMMD = N + 0x08, NFADDR = N + 0x0C, NFDATA = N + 0x10,
                   NFMECCD0 = N + 0x14, NFMECCD1 = N + 0x18, NFSECCD = N + 0x1C, NFSTAT = N + 0x20,
                   NFESTAT0 = N + 0x24, NFESTAT1 = N + 0x28, NFMECC0 = N + 0x2C, NFMECC1 = N + 0x30,
                   NFSECC = N + 0x34, NFSBLK = N + 0x38, NFEBLK = N + 0x3C;
constexpr uint32_t SRCPND = S3C24XX_IC_BASE;
// 2048 data bytes followed by 64 spare bytes.
constexpr uint32_t PAGE = 2112;
// The reset value has both ECC locks and the ready interrupt on; the tests
// start from the chip-enable bit alone.
constexpr uint32_t NFCONT_RESET = 0x0262;
constexpr uint32_t NFCONT_BASE = 0x0002;
// With the bits below, the reset value 0x0262 is RNB_INT, SPARE_LOCK, MAIN_LOCK and the base bit:
// 0x200 + 0x40 + 0x20 + 0x02.
constexpr uint32_t INIT_ECC = 1u << 4, MAIN_LOCK = 1u << 5, SPARE_LOCK = 1u << 6;
constexpr uint32_t RNB_FALLING = 1u << 8, RNB_INT = 1u << 9, LOCK_TIGHT = 1u << 13;

class S3c2440Nand : public S3cNandTest {
protected:
    // A read of `page` from column 0, waited for.
    void readPage(uint32_t page)
    {
        wr(NFCMMD, 0x00);
        // Two column bytes come first, then the page number, low byte first; page 1 is sent as 0,
        // 0, 1, 0. The command 0x30 that follows starts the load.
        for (uint32_t b : {0u, 0u, page & 0xFF, page >> 8})
            wr(NFADDR, b);
        wr(NFCMMD, 0x30);
        ticks(2);
    }
    // A word read takes four bytes from the chip, so n should be a multiple of 4; a remainder is
    // not read. 2048 bytes are 512 reads.
    void readBytes(unsigned n)
    {
        for (unsigned i = 0; i < n / 4; i++)
            rd(NFDATA);
    }
};

TEST_F(S3c2440Nand, StartUpState)
{
    boot();
    EXPECT_EQ(rd(NFCONF), 0x1000u);
    EXPECT_EQ(rd(NFCONT), NFCONT_RESET);
    EXPECT_EQ(rd(NFSTAT), 0x3u) << "chip disabled and ready";
    EXPECT_EQ(rd(NFMECC0), 0u) << "no InitECC yet";
    EXPECT_EQ(rd(NFSECC), 0u);
    EXPECT_EQ(rd(NFESTAT1), 0u);
    EXPECT_EQ(rd(NFMECC1), 0u);
}

// The NCON strap reads high; the port G straps are still inputs when the
// controller is built and read as high impedance.
TEST_F(S3c2440Nand, BootStrapsShowInNfconf)
{
    // The pins are set in the board hook because the controller samples its straps when it is
    // built during boot().
    s3cNullBoard.setup = [](SocPeriphs* sp, Keypad*, VSD*, FILE*) {
        socGpioSetState(sp->gpio, 162, true);
        socGpioSetState(sp->gpio, 125, true);
    };
    boot();
    s3cNullBoard = S3cNullBoard{};
    EXPECT_EQ(rd(NFCONF), 0x1008u);
    wr(NFCONF, 0xFFFF);
    // Bit 3 keeps the strap's value and bits 0 to 2 stay 0 although ones were written to them.
    EXPECT_EQ(rd(NFCONF), 0x3778u) << "the straps are read-only";
}

TEST_F(S3c2440Nand, DataBytesComeLowestAddressFirst)
{
    for (uint32_t i = 0; i < 8; i++)
        img[PAGE + i] = uint8_t(0x10 + i);
    boot();
    readPage(1);
    EXPECT_EQ(rd(NFDATA), 0x13121110u);
    uint8_t b = 0;
    EXPECT_TRUE(s3cTryAccess(soc, NFDATA, 1, false, &b));
    EXPECT_EQ(b, 0x14);
    uint16_t h = 0;
    EXPECT_TRUE(s3cTryAccess(soc, NFDATA, 2, false, &h));
    EXPECT_EQ(h, 0x1615);
    // The reads above took 4 + 1 + 2 bytes, so 0x17 is next, followed by three erased bytes.
    // Reading this register advances the same data stream as NFDATA.
    EXPECT_EQ(rd(NFMECCD0), 0xFFFFFF17u) << "consumes four data bytes";
    EXPECT_EQ(rd(NFMECCD0), 0xFFFFFFFFu);
}

TEST_F(S3c2440Nand, MainEccOverAPage)
{
    img[PAGE] = 0x01;
    boot();
    for (uint32_t page : {0u, 1u}) {
        readPage(page);
        // InitECC restarts the calculation, so it comes after the page load and before the first
        // data read. Leaving MAIN_LOCK out lets the main ECC follow the data.
        wr(NFCONT, NFCONT_BASE | INIT_ECC | SPARE_LOCK);
        readBytes(2048);
        EXPECT_EQ(rd(NFMECC0), page ? 0xAFAAAAAAu : 0xFFFFFFFFu) << "page " << page;
        EXPECT_EQ(rd(NFSECC), 0xFFFFu) << "the spare ECC was locked";
    }
}

TEST_F(S3c2440Nand, SpareEccOverFourBytes)
{
    img[PAGE + 2048] = 0x01;
    boot();
    wr(NFCMMD, 0x00);
    // Column 2048 is 0x0800, sent as 0x00 and then 0x08; the row bytes select page 1.
    for (uint32_t b : {0x00u, 0x08u, 1u, 0u})  // column 2048: the spare area
        wr(NFADDR, b);
    wr(NFCMMD, 0x30);
    ticks(2);
    wr(NFCONT, NFCONT_BASE | INIT_ECC | MAIN_LOCK);
    // One word read supplies all four bytes that the spare ECC is checked over.
    rd(NFDATA);
    EXPECT_EQ(rd(NFSECC), 0xBEBAu);
    EXPECT_EQ(rd(NFMECC0), 0xFFFFFFFFu) << "the main ECC was locked";
}

// NFESTAT0 compares the ECC the guest read from the flash with the computed
// one: 0 equal, 3 one differing bit (an error in the ECC itself), 2 more.
TEST_F(S3c2440Nand, EccComparisonInNfestat0)
{
    img[PAGE] = 0x01;
    boot();
    readPage(1);
    wr(NFCONT, NFCONT_BASE | INIT_ECC | SPARE_LOCK);
    readBytes(2048);
    struct Case {
        uint32_t meccd0, meccd1, result;
    };
    // The computed ECC is 0xAFAAAAAA. Each register carries two of its bytes, in bits 0-7 and
    // 16-23, so 0x00AA00AA and 0x00AF00AA match it. 0xAB differs from 0xAA in one bit and gives 3;
    // 0xA9 differs in two and gives 2.
    const Case cases[] = {
        {0x00AA00AA, 0x00AF00AA, 0},
        {0x00AA00AB, 0x00AF00AA, 3},
        {0x00AA00A9, 0x00AF00AA, 2},
        {0x00AA00AA, 0x00A500AA, 0},  // the low nibble of the last byte is not compared
        {0x00AA00AA, 0x00BF00AA, 3},
    };
    // The locked spare ECC is still 0xFFFF after InitECC, so this value matches it and the results
    // below come from the main ECC alone.
    wr(NFSECCD, 0x00FF00FF);
    for (const Case& c : cases) {
        wr(NFMECCD0, c.meccd0);
        wr(NFMECCD1, c.meccd1);
        EXPECT_EQ(rd(NFESTAT0), c.result) << std::hex << c.meccd0 << " " << c.meccd1;
    }
    // Puts the matching main values back, so that whatever NFESTAT0 shows next comes from the
    // spare comparison.
    wr(NFMECCD0, 0x00AA00AA);
    wr(NFMECCD1, 0x00AF00AA);
    wr(NFSECCD, 0x00FC00FF);
    EXPECT_EQ(rd(NFESTAT0), 0u) << "nor the low two bits of the spare's last byte";
    wr(NFSECCD, 0x00FF00FE);
    // 0xFE differs from 0xFF in one bit, again result 3, but the spare result sits two bits above
    // the main one.
    EXPECT_EQ(rd(NFESTAT0), 3u << 2);
}

TEST_F(S3c2440Nand, ReadyEdgeSetsTheStatusAndInterrupts)
{
    boot();
    // Writing ones clears pending bits, so the bit checked below must come from this page read.
    wr(SRCPND, 0xFFFFFFFF);
    wr(NFCONT, NFCONT_BASE | RNB_INT);
    readPage(0);
    // The two low bits as at start-up, plus bit 2 for the edge that was seen.
    EXPECT_EQ(rd(NFSTAT), 0x7u);
    EXPECT_EQ(rd(SRCPND) >> S3C2440_I_NAND & 1, 1u);
    wr(SRCPND, 1u << S3C2440_I_NAND);
    ticks(4);
    EXPECT_EQ(rd(SRCPND) >> S3C2440_I_NAND & 1, 0u) << "once per edge";
    // Writing a one to bit 2 clears the edge flag and leaves the other status bits as they were.
    wr(NFSTAT, 0x4);
    EXPECT_EQ(rd(NFSTAT), 0x3u);

    wr(NFCONT, NFCONT_BASE | RNB_FALLING);
    wr(NFCMMD, 0x00);
    for (int i = 0; i < 4; i++)
        wr(NFADDR, 0);
    // No ticks have passed since the last address byte, so the chip is still busy: bit 0 is clear
    // and bit 2 records the falling edge.
    EXPECT_EQ(rd(NFSTAT), 0x6u) << "busy: the falling edge, no interrupt";
    EXPECT_EQ(rd(SRCPND) >> S3C2440_I_NAND & 1, 0u);
}

TEST_F(S3c2440Nand, AccessSizesAndRefusals)
{
    boot();
    EXPECT_FALSE(tryWr(NFCONF, 0x10, 1));
    EXPECT_FALSE(tryWr(NFCONT, 0x10, 1));
    // A halfword is enough for this register, while the single byte above is refused.
    EXPECT_TRUE(tryWr(NFCONT, NFCONT_BASE, 2));
    uint32_t v = 0;
    for (uint32_t pa : {NFCMMD, NFADDR})
        EXPECT_FALSE(s3cTryAccess(soc, pa, 4, false, &v)) << "write-only";
    for (uint32_t pa : {NFESTAT0, NFESTAT1})
        EXPECT_FALSE(tryWr(pa, 0)) << "read-only";
    for (uint32_t pa : {NFMECC0, NFMECC1, NFSECC})
        EXPECT_TRUE(tryWr(pa, 0)) << "ignored";
    for (uint32_t pa : {NFMECCD0, NFESTAT0, NFMECC0, NFSECC, NFSBLK})
        EXPECT_FALSE(s3cTryAccess(soc, pa, 2, false, &v)) << "words only";
    EXPECT_FALSE(s3cTryAccess(soc, N + 0x02, 2, false, &v));
    EXPECT_FALSE(tryWr(NFCMMD, 0x01)) << "a command the chip refuses (no areas on large pages)";
}

TEST_F(S3c2440Nand, LockTightStaysAndFreezesTheBlockRange)
{
    boot();
    wr(NFSBLK, 0xFFFFFFFF);
    // Bits 5 to 23 are kept; the low five bits and the top byte read as 0.
    EXPECT_EQ(rd(NFSBLK), 0xFFFFE0u);
    wr(NFCONT, LOCK_TIGHT);
    wr(NFCONT, 0);
    // The write of 0 cleared the other bits but could not clear the lock, which from here on makes
    // writes to both block registers fail.
    EXPECT_EQ(rd(NFCONT), LOCK_TIGHT);
    EXPECT_FALSE(tryWr(NFSBLK, 0));
    EXPECT_FALSE(tryWr(NFEBLK, 0));
}

TEST_F(S3c2440Nand, WrittenDataReachesTheChip)
{
    boot();
    wr(NFCMMD, 0x80);
    for (uint32_t b : {0u, 0u, 5u, 0u})
        wr(NFADDR, b);
    // The word goes out low byte first, 0x11 to column 0, and is read back in the same order, so
    // the value returns unchanged.
    wr(NFDATA, 0x44332211);
    wr(NFCMMD, 0x10);
    ticks(20);
    readPage(5);
    EXPECT_EQ(rd(NFDATA), 0x44332211u);
}

TEST_F(S3c2440Nand, WithoutAChipDataAccessesFail)
{
    s3cNullBoard.setup = [](SocPeriphs* sp, Keypad*, VSD*, FILE*) { sp->nand = nullptr; };
    boot();
    // The board is shared between tests, so the hook is removed as soon as boot() has used it.
    s3cNullBoard = S3cNullBoard{};
    uint32_t v = 0;
    EXPECT_FALSE(s3cTryAccess(soc, NFDATA, 4, false, &v));
    // This read fails as well because it would have to fetch its bytes from the chip.
    EXPECT_FALSE(s3cTryAccess(soc, NFMECCD0, 4, false, &v));
    EXPECT_FALSE(tryWr(NFCMMD, 0));
    EXPECT_EQ(rd(NFSTAT), 0x2u) << "not ready";
    s3c24xxNandPeriodic(soc->nand);
}

}  // namespace
