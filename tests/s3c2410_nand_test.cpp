// The S3C2410 NAND controller against the NAND chip model: command, address
// and data registers, and the ECC over the first 512 data bytes after a
// command or address.
#include "nand.h"
#include "s3c24xx_NAND.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t N = S3C2410_NAND_BASE;
constexpr uint32_t NFCONF = N + 0x00, NFCMD = N + 0x04, NFADDR = N + 0x08, NFDATA = N + 0x0C, NFSTAT = N + 0x10,
                   NFECC0 = N + 0x14, NFECC1 = N + 0x15, NFECC2 = N + 0x16;
// 512 data bytes followed by 16 spare bytes.
constexpr uint32_t PAGE = 528;

class S3c2410Nand : public S3cNandTest {
protected:
    // Sends the read command, one column byte of 0 and the page number low byte first, then lets
    // time pass so that the chip is ready. Page 3 is sent as 0, 3, 0.
    void readPage(uint32_t page)
    {
        wr(NFCMD, 0x00);
        for (uint32_t b : {0u, page & 0xFF, page >> 8})
            wr(NFADDR, b);
        ticks(2);
    }
    // A word read of the data register moves a single byte, so n reads are n bytes.
    void readBytes(unsigned n)
    {
        while (n--)
            rd(NFDATA);
    }
};

TEST_F(S3c2410Nand, StartUpState)
{
    boot();
    EXPECT_EQ(rd(NFCONF), 0u);
    EXPECT_EQ(rd(NFSTAT), 1u) << "ready";
    uint32_t v = 0x10;
    EXPECT_FALSE(tryAccess(NFCONF, 1, true, &v));
    v = 0xFFFF;
    EXPECT_TRUE(tryAccess(NFCONF, 4, true, &v));
    // All 16 bits were written as ones; bits 3, 7, 13 and 14 read back as 0.
    EXPECT_EQ(rd(NFCONF), 0x9F77u);
    EXPECT_TRUE(tryAccess(NFSTAT, 4, true, &v)) << "ignored";
    EXPECT_EQ(rd(NFSTAT), 1u);
}

TEST_F(S3c2410Nand, EccCoversTheFirst512BytesAfterTheAddress)
{
    img[PAGE] = 0x01;
    img[PAGE + 600] = 0x00;  // beyond the 512 bytes, in the next page's spare area
    boot();
    // Page 0 uses up its 512 counted bytes, so page 1 can reach 0x00AAAAAA only if the new read
    // restarted the count.
    for (uint32_t page : {0u, 1u}) {
        readPage(page);
        EXPECT_EQ(rd(NFECC0), 0x00FFFFFFu) << "restarted by the address";
        readBytes(512);
        const uint32_t ecc = page ? 0x00AAAAAAu : 0x00FFFFFFu;
        EXPECT_EQ(rd(NFECC0), ecc) << "page " << page;
        // This brings the total to 612 bytes, past the 512 that count and past offset 600.
        readBytes(100);
        EXPECT_EQ(rd(NFECC0), ecc) << "further bytes leave it";
    }
    uint32_t b = 0;
    // The ECC bytes are also readable singly at consecutive addresses, here the second and third
    // bytes of 0x00AAAAAA.
    EXPECT_TRUE(tryAccess(NFECC1, 1, false, &b));
    EXPECT_EQ(b, 0xAAu);
    EXPECT_TRUE(tryAccess(NFECC2, 1, false, &b));
    EXPECT_EQ(b, 0xAAu);
    EXPECT_FALSE(tryAccess(NFECC1, 1, true, &b));
}

TEST_F(S3c2410Nand, DataMovesOneByteAtATime)
{
    img[3 * PAGE] = 0x5A;
    img[3 * PAGE + 1] = 0xA5;
    boot();
    readPage(3);
    EXPECT_EQ(rd(NFDATA), 0x5Au) << "a word read carries one byte";
    EXPECT_EQ(rd(NFDATA), 0xA5u);

    // Programs page 7: command 0x80, the address, the data, then 0x10 to start. The ticks let the
    // chip finish before the page is read back.
    wr(NFCMD, 0x80);
    for (uint32_t b : {0u, 7u, 0u})
        wr(NFADDR, b);
    wr(NFDATA, 0x12345678);
    wr(NFCMD, 0x10);
    ticks(20);
    readPage(7);
    EXPECT_EQ(rd(NFDATA), 0x78u) << "a word write sends the low byte";
    // One word write programmed one byte, so the second byte is still erased.
    EXPECT_EQ(rd(NFDATA), 0xFFu);
}

TEST_F(S3c2410Nand, HalfwordAccessesAreRefusedWithALine)
{
    boot();
    uint32_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tryAccess(NFDATA, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "s3c24xxNandPrvMemAccessF: Unexpected read of 2 bytes to 0x4e00000c\n");
    EXPECT_FALSE(tryAccess(NFCMD, 4, false, &v)) << "write-only";
    EXPECT_FALSE(tryAccess(N + 0x01, 1, false, &v));
}

TEST_F(S3c2410Nand, WithoutAChipDataAccessesFail)
{
    // The hook has to be in place before boot(). It is reset right afterwards because the board is
    // a shared global, and later tests would otherwise start without a chip.
    s3cNullBoard.setup = [](SocPeriphs* sp, Keypad*, VSD*, FILE*) { sp->nand = nullptr; };
    boot();
    s3cNullBoard = S3cNullBoard{};
    uint32_t v = 0;
    EXPECT_FALSE(tryAccess(NFDATA, 1, false, &v));
    EXPECT_FALSE(tryAccess(NFCMD, 1, true, &v));
    EXPECT_EQ(rd(NFSTAT), 0u);
    // There is nothing to compare here: the call just has to return with no chip attached.
    s3c24xxNandPeriodic(soc->nand);
}

}  // namespace
