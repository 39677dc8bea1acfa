// S3C2410 NAND flash controller: command, address and data bytes for the
// chip, its ready bit, and a 3-byte ECC over the first 512 data bytes after
// the last command or address byte. NFCONF is stored only. There is no ECC
// comparison, no lock and no interrupt.
#include "nand.h"
#include "s3c24xx_NAND.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t NFCONF = 0x00;
constexpr uint32_t NFCMD = 0x04;
constexpr uint32_t NFADDR = 0x08;
constexpr uint32_t NFDATA = 0x0C;
constexpr uint32_t NFSTAT = 0x10;
constexpr uint32_t NFECC0 = 0x14;
constexpr uint32_t NFECC1 = 0x15;
constexpr uint32_t NFECC2 = 0x16;
}  // namespace reg

static constexpr uint16_t NFCONF_MASK = 0x9F77;
static constexpr uint16_t ECC_BYTES = 512;
// Byte-counter bits 0-8 go into line parity pairs 0-8.
static constexpr unsigned ECC_COUNTER_BITS = 9;

struct S3C24xxNand {
    NAND* nand;
    // Handed to s3c24xxNandCycle with each command and address byte; data bytes do not use it.
    SocWake wake;
    uint16_t nfconf;
    uint8_t ecc[3];
    // Data bytes taken into the ECC since the last reset, 0 to 512; it stops there, so it cannot
    // wrap.
    uint16_t byteCnt;
};

// The ECC starts as all ones because updates only XOR into it.
static void s3c24xxNandPrvEccReset(S3C24xxNand* nand)
{
    memset(nand->ecc, 0xFF, sizeof nand->ecc);
    nand->byteCnt = 0;
}

// Folds one data byte into the ECC. The low six bits of t go to bits 2-7 of the third byte, and
// its top bit goes to the line parity pairs together with each bit of the byte's position. For the
// byte at position 5 (binary 101), pairs 0 and 2 get a 1 and the other seven a 0.
static void s3c24xxNandPrvEccUpdate(S3C24xxNand* nand, uint8_t b)
{
    if (nand->byteCnt >= ECC_BYTES)
        return;
    const uint8_t t = s3c24xxNandPrvEccCalcBits(b);
    nand->ecc[2] ^= uint8_t(t << 2);
    for (unsigned i = 0; i < ECC_COUNTER_BITS; i++)
        s3c24xxNandEccAddLineParity(nand->ecc, i, nand->byteCnt >> i & 1, t >> 7);
    // Counted last, so the first byte has position 0 and the 512th position 511, which still fits
    // in nine bits.
    nand->byteCnt++;
}

static bool s3c24xxNandPrvRegRead(S3C24xxNand* nand, uint32_t off, unsigned size, uint32_t* v)
{
    switch (off) {
    case reg::NFCONF: *v = nand->nfconf; return true;
    // One chip byte per access whatever its size: a word read returns it in bits 0-7 with zeros
    // above. A refused read leaves the ECC and its count alone.
    case reg::NFDATA: {
        uint8_t b;
        if (!nand->nand || !nandRead(nand->nand, false, false, &b))
            return false;
        s3c24xxNandPrvEccUpdate(nand, b);
        *v = b;
        return true;
    }
    case reg::NFSTAT: *v = nand->nand && nandIsReady(nand->nand); return true;
    // A word read packs all three bytes, first one lowest: 0x11, 0x22, 0x33 read as 0x00332211.
    case reg::NFECC0:
        *v = size == 1 ? nand->ecc[0] : nand->ecc[0] | uint32_t(nand->ecc[1]) << 8 | uint32_t(nand->ecc[2]) << 16;
        return true;
    case reg::NFECC1:
    case reg::NFECC2:
        if (size != 1)
            return false;
        *v = nand->ecc[off - reg::NFECC0];
        return true;
    default: return false;  // NFCMD and NFADDR are write-only
    }
}

static bool s3c24xxNandPrvRegWrite(S3C24xxNand* nand, uint32_t off, unsigned size, uint32_t v)
{
    switch (off) {
    case reg::NFCONF:
        // A narrower write would arrive with zeros in its upper bits and clear that part of the
        // stored value.
        if (size != 4)
            return false;
        nand->nfconf = uint16_t(v & NFCONF_MASK);
        return true;
    case reg::NFCMD:
    case reg::NFADDR:
        // The ECC restarts even if the cycle below fails.
        s3c24xxNandPrvEccReset(nand);
        return s3c24xxNandCycle(nand->nand, nand->wake, off == reg::NFCMD, uint8_t(v));
    case reg::NFDATA:
        if (!nand->nand || !nandWrite(nand->nand, false, false, uint8_t(v)))
            return false;
        s3c24xxNandPrvEccUpdate(nand, uint8_t(v));
        return true;
    case reg::NFSTAT:
    case reg::NFECC0: return true;  // ignored
    default: return false;
    }
}

static bool s3c24xxNandPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxNand* nand = static_cast<S3C24xxNand*>(userData);
    if (size != 1 && size != 4)
        return unitBadAccess("s3c24xxNandPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - S3C2410_NAND_BASE;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return s3c24xxNandPrvRegWrite(nand, off, size, v);
    }
    // On failure the caller's buffer stays untouched.
    if (!s3c24xxNandPrvRegRead(nand, off, size, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

S3C24xxNand* s3c24xxNandInit(ArmMem* physMem, NAND* nandChip, SocIc*, SocGpio*)
{
    S3C24xxNand* nand = unitAlloc<S3C24xxNand>("cannot alloc NAND unit");
    nand->nand = nandChip;
    unitRegionAdd(physMem, S3C2410_NAND_BASE, S3C2410_NAND_SIZE, s3c24xxNandPrvMemAccessF, nand,
                  "cannot add NAND unit to MEM\n");
    return nand;
}

void s3c24xxNandPeriodic(S3C24xxNand* nand)
{
    if (nand->nand)
        nandPeriodic(nand->nand);
}

void s3c24xxNandSetWake(S3C24xxNand* nand, SocWake wake)
{
    nand->wake = wake;
}

// With no chip this reports idle, although NFSTAT then reads as not ready.
bool s3c24xxNandIdle(const S3C24xxNand* nand)
{
    return !nand->nand || nandIsReady(nand->nand);
}
