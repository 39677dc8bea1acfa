// The NAND flash controller of the S3C24xx: the S3C2410 and the S3C2440 each
// have their own (s3c2410_NAND, s3c2440_NAND) under these names, and a
// program links exactly one of them. The guest reaches the board's NAND chip
// only through it.
#pragma once

#include "nand.h"
#include "socClock.h"
#include "soc_GPIO.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C2410_NAND_BASE = 0x4E000000;
inline constexpr uint32_t S3C2410_NAND_SIZE = 0x18;
inline constexpr uint32_t S3C2440_NAND_BASE = 0x4E000000;
inline constexpr uint32_t S3C2440_NAND_SIZE = 0x40;

// Results of the S3C2440's ECC comparison, per area in NFESTAT0.
enum S3C2440nandEccErrorType {
    S3C2440nandEccNoError = 0,
    S3C2440nandEccCorrectibleError = 1,
    S3C2440nandEccUncorrectibleError = 2,
    S3C2440nandEccErrorInEccData = 3,
};

struct ArmMem;
struct NAND;
struct S3C24xxNand;

// `nandChip` is the board's chip, null when it has none; the S3C2410's
// controller uses neither `ic` nor `gpio`.
S3C24xxNand* s3c24xxNandInit(ArmMem* physMem, NAND* nandChip, SocIc* ic, SocGpio* gpio);
// Ticks the chip; the run loop calls it every 256 instructions while the
// chip is busy. A tick of a ready chip (or of none) changes nothing: the
// controller is idle, and the loop leaves its calls out until a command or
// address cycle makes the chip busy and wakes it.
void s3c24xxNandPeriodic(S3C24xxNand* nand);
void s3c24xxNandSetWake(S3C24xxNand* nand, SocWake wake);
bool s3c24xxNandIdle(const S3C24xxNand* nand);

// A command (cle) or address cycle to the chip, false without one or when
// the chip refuses it; a cycle that leaves the chip busy wakes the run loop.
inline bool s3c24xxNandCycle(NAND* chip, const SocWake& wake, bool cle, uint8_t v)
{
    if (!chip || !nandWrite(chip, cle, !cle, v))
        return false;
    if (!nandIsReady(chip))
        socWakeUp(wake);
    return true;
}

// The Hamming ECC both controllers compute over the data bytes that pass.
//
// Column parities of one byte: bits 0-5 are the parities of the data bits
// 0,2,4,6 / 1,3,5,7 / 0,1,4,5 / 2,3,6,7 / 0-3 / 4-7, bit 6 is 0 and bit 7
// is the byte's parity P.
constexpr uint8_t s3c24xxNandPrvEccCalcBits(uint8_t b)
{
    constexpr uint8_t kGroups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    uint8_t t = 0;
    for (unsigned i = 0; i < 6; i++)
        t |= uint8_t((__builtin_popcount(b & kGroups[i]) & 1) << i);
    return uint8_t(t | (__builtin_popcount(b) & 1) << 7);
}

// A line parity: P goes into the lower bit of the bit pair at pair position
// q (ECC byte q / 4, bits 2 (q mod 4) and the one above) when the byte
// counter's bit is 0, into the upper bit when it is 1.
inline void s3c24xxNandEccAddLineParity(uint8_t* ecc, unsigned q, bool counterBit, bool p)
{
    ecc[q / 4] ^= uint8_t(p << (2 * (q % 4) + counterBit));
}
