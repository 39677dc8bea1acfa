// The NAND boot loader: the main areas of the first NAND pages, 4 KB in all,
// copied into the SRAM at address 0, where the CPU starts.
#include "RAM.h"
#include "guest.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Boots from NAND images built in memory and checks what the loader leaves in the SRAM: first by
// comparing bytes, then by letting the CPU run code placed in the image. The failure cases run in
// child processes and match the whole error output, because the loader ends the process when it
// cannot boot.
constexpr uint32_t GSTATUS0 = 0x560000AC;

TEST(S3cBootload, SramHoldsTheMainAreasOfTheFirstPages)
{
    std::vector<uint8_t> img = s3cNandImage();
    // Mixing in the higher index bits makes the byte pattern differ from page to page, so a copy
    // that took in spare bytes would not match.
    for (size_t i = 0; i < img.size(); i++)
        img[i] = uint8_t(i ^ i >> 8 ^ i >> 16);
    const SoC* soc = s3cBootNand(img);
    const uint32_t main = s3cNandPageMain(), page = s3cNullNandSpecs(kRev).bytesPerPage;
    unsigned wrong = 0;
    // Skips the spare area behind each page. With 512 main bytes in a 528-byte page, SRAM byte 600
    // comes from image byte 1 * 528 + 88 = 616.
    for (uint32_t i = 0; i < SRAM_SIZE; i++)
        wrong += soc->sramBuffer[i] != img[i / main * page + i % main];
    EXPECT_EQ(wrong, 0u) << "spare areas left out";
    EXPECT_EQ(soc->sram->adr, 0u);
    EXPECT_EQ(s3cRead(const_cast<SoC*>(soc), GSTATUS0) & 2, 2u) << "the chip is ready again";
}

TEST(S3cBootload, ErasedChipWithoutAnImage)
{
    const SoC* soc = s3cBootNand({});
    for (uint32_t i = 0; i < SRAM_SIZE; i++)
        ASSERT_EQ(soc->sramBuffer[i], 0xFF) << i;
}

// The CPU's first fetch is SRAM offset 0: the guest there runs.
TEST(S3cBootload, TheCpuStartsInTheCopiedCode)
{
    std::vector<uint8_t> img = s3cNandImage();
    s3cNandPutCode(img, guestImage("s3c_boot_mark"));
    SoC* soc = s3cBootNand(img);
    ASSERT_NE(s3cRunGuest(soc, 100), 0u);
    EXPECT_EQ(s3cMailbox(soc, 0), 0xB007C0DEu);
    EXPECT_EQ(s3cMailbox(soc, 1), 0xB007C0DEu) << "the word at the end of the 4 KB";
}

TEST(S3cBootloadDeathTest, FailuresEndTheProcess)
{
    // The board setup is replaced inside the death-test statement, so the change stays in the
    // child process and later tests keep the usual board.
    EXPECT_DEATH(
        {
            s3cNullBoard.setup = [](SocPeriphs* sp, Keypad*, VSD*, FILE*) {
                socBootload(sp->soc, s3cNullBootParams(kRev), s3cNullBoardNand(sp, nullptr, kRev));
            };
            s3cBoot("s3c_sled");
        },
        "^cannot bootload with ROM present\n$");
    std::vector<uint8_t> shortImage = s3cNandImage();
    shortImage.pop_back();
    const std::string got = std::to_string(shortImage.size()), wanted = std::to_string(shortImage.size() + 1);
    EXPECT_DEATH(s3cBootNand(shortImage),
                 "^Cannot read nand. got " + got + ", wanted " + wanted + "\ncannot tell NAND to read\n$");
}

}  // namespace
