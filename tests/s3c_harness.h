// The S3C24xx SoC on the null board for the tests: boots a guest image as ROM
// (or from a NAND image), runs the real loop and reaches the registers over
// the bus. Each test binary is built for one chip, S3C_REV (0 S3C2410,
// 1 S3C2440), and links that chip's NAND controller.
//
// The S3C24xx run loop has no board hook, so a run is watched and ended
// through a test port on the bus that the guest touches: every access to it
// calls the test's stop condition with the number of accesses so far. A read
// of PROBE_ECHO returns the last word written there; a write to PROBE_DONE
// ends the run. Guests poll the port in their wait loops.
#pragma once

#include "s3c24xx_NAND.h"
#include "s3c_null_board.h"
#include "socS3C24xx.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

inline constexpr uint8_t kRev = S3C_REV;
inline constexpr bool kIs2440 = kRev == 1;

// Guest programs leave their results in RAM from here.
inline constexpr uint32_t MAILBOX = 0x30000000;
inline constexpr uint32_t PROBE = 0x28000000;
inline constexpr uint32_t PROBE_SIZE = 0x100;
inline constexpr uint32_t PROBE_ECHO = PROBE + 0;
inline constexpr uint32_t PROBE_DONE = PROBE + 4;

// socInit for this binary's chip with the assembled guest `guest` as the ROM
// (no ROM for an empty name), and the test port. Board hooks set beforehand
// take part.
SoC* s3cBoot(const std::string& guest = "");
// socInit without a ROM: the null board creates its NAND chip from `image`
// (erased when empty), runs the boot loader and hands the chip back.
SoC* s3cBootNand(const std::vector<uint8_t>& image);
// A NAND image of the null board's chip for this binary's chip, erased.
std::vector<uint8_t> s3cNandImage();
// Bytes of one page's main area (what the boot loader copies of a page).
uint32_t s3cNandPageMain();
// Puts `code` into the main areas of the image's first pages, one after the
// other, as the boot loader will copy them to the SRAM.
void s3cNandPutCode(std::vector<uint8_t>& img, const std::vector<uint8_t>& code);

// Runs socRun until stop(n) answers true at the n-th access to the test port
// (or the guest writes PROBE_DONE). Returns n; fails the test and returns 0
// when maxProbes accesses pass first.
uint32_t s3cRunUntil(SoC* soc, uint32_t maxProbes, const std::function<bool(uint32_t)>& stop);
// Runs until the guest writes PROBE_DONE.
uint32_t s3cRunGuest(SoC* soc, uint32_t maxProbes);
uint32_t s3cMailbox(SoC* soc, unsigned word);
// The word the guest last wrote to PROBE_ECHO.
uint32_t s3cProbeEcho();

// Bus accesses as a bus master makes them; a refused one fails the test.
uint32_t s3cRead(SoC* soc, uint32_t pa);
void s3cWrite(SoC* soc, uint32_t pa, uint32_t v);
// An access that may be refused: returns what the bus answered, without
// stopping the emulation.
bool s3cTryAccess(SoC* soc, uint32_t pa, uint8_t size, bool write, void* buf);
uint32_t s3cRead8(SoC* soc, uint32_t pa);

// A test on a SoC booted from the NAND image `img` (erased until the test
// changes it before boot()).
class S3cNandTest : public testing::Test {
protected:
    std::vector<uint8_t> img = s3cNandImage();
    SoC* soc = nullptr;
    void boot() { soc = s3cBootNand(img); }
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    bool tryAccess(uint32_t pa, uint8_t size, bool write, void* v) { return s3cTryAccess(soc, pa, size, write, v); }
    bool tryWr(uint32_t pa, uint32_t v, uint8_t size = 4) { return tryAccess(pa, size, true, &v); }
    void ticks(unsigned n)
    {
        while (n--)
            s3c24xxNandPeriodic(soc->nand);
    }
};
