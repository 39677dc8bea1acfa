// S3C2440 NAND flash controller. Command, address and data bytes pass to the
// chip whatever the enable and chip-select bits say. Every data byte that
// moves through NFDATA or the ECC data registers enters the main-area and
// spare-area ECC (unless locked) until the guest restarts them with InitECC;
// NFESTAT0 compares them with the ECC the guest read from the flash. The
// comparison tells an error in the ECC itself from an uncorrectable one but
// never reports a correctable data error. The block lock range is stored only
// (lock-tight only makes it unwritable). A ready/busy edge of the chip, of
// the direction NFCONT selects, sets NFSTAT bit 2 and may raise interrupt 24,
// which the guest clears in the interrupt controller.
#include "nand.h"
#include "s3c24xx_IC.h"
#include "s3c24xx_NAND.h"
#include "util.h"

#include <cstring>
#include <iterator>

namespace reg {
constexpr uint32_t NFCONF = 0x00;
constexpr uint32_t NFCONT = 0x04;
constexpr uint32_t NFCMMD = 0x08;
constexpr uint32_t NFADDR = 0x0C;
constexpr uint32_t NFDATA = 0x10;
constexpr uint32_t NFMECCD0 = 0x14;
constexpr uint32_t NFMECCD1 = 0x18;
constexpr uint32_t NFSECCD = 0x1C;
constexpr uint32_t NFSTAT = 0x20;
constexpr uint32_t NFESTAT0 = 0x24;
constexpr uint32_t NFESTAT1 = 0x28;
constexpr uint32_t NFMECC0 = 0x2C;
constexpr uint32_t NFMECC1 = 0x30;
constexpr uint32_t NFSECC = 0x34;
constexpr uint32_t NFSBLK = 0x38;
constexpr uint32_t NFEBLK = 0x3C;
}  // namespace reg

// NFCONF: bits 0-3 are the boot straps.
static constexpr uint16_t NFCONF_STRAPS = 0x000F;
static constexpr uint16_t NFCONF_GUEST = 0x3770;
// NFCONT
static constexpr uint16_t NFCONT_GUEST = 0x3763;
static constexpr uint16_t NFCONT_NCE = 1u << 1;  // chip enable, active low
static constexpr uint32_t NFCONT_INIT_ECC = 1u << 4;
static constexpr uint16_t NFCONT_MAIN_ECC_LOCK = 1u << 5;
static constexpr uint16_t NFCONT_SPARE_ECC_LOCK = 1u << 6;
static constexpr uint16_t NFCONT_RNB_FALLING = 1u << 8;
static constexpr uint16_t NFCONT_RNB_INT_EN = 1u << 9;
static constexpr uint16_t NFCONT_LOCK_TIGHT = 1u << 13;
// NFSTAT
static constexpr uint8_t NFSTAT_RNB = 1u << 0;
static constexpr uint8_t NFSTAT_RNB_EDGE = 1u << 2;
static constexpr uint8_t NFSTAT_LATCHED = 0x0C;
static constexpr uint32_t NFBLK_MASK = 0xFFFFE0;

// Boot strap pins and the NFCONF bit each sets when high.
struct Strap {
    uint8_t gpio;
    uint16_t bit;
};

static constexpr Strap kStraps[] = {{162, 1u << 3}, {125, 1u << 2}, {126, 1u << 1}, {127, 1u << 0}};

// Pair positions of byte-counter bits 0-10 in the main ECC: bits 0-8 fill
// pairs 0-8, bits 9 and 10 the top pairs of the fourth byte.
static constexpr uint8_t kMainPairs[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15};
static constexpr unsigned SPARE_PAIR_BIT0 = 4;
static constexpr unsigned SPARE_PAIR_HIGH = 3;

struct S3C24xxNand {
    SocIc* ic;
    NAND* nand;
    SocWake wake;
    uint32_t nfsblk, nfeblk;
    uint16_t nfconf, nfcont;
    uint8_t nfstat;  // the latched bits 2 and 3
    uint8_t eccm[4];
    uint8_t eccs[2];
    uint8_t byteCntS;
    uint16_t byteCntM;
    uint32_t meccd[2];
    uint32_t seccd;
    bool nandWasReady;
};

static void s3c24xxNandPrvEccmUpdate(S3C24xxNand* nand, uint8_t t)
{
    const bool p = t >> 7;
    nand->eccm[2] ^= uint8_t(t << 2);
    for (unsigned i = 0; i < std::size(kMainPairs); i++)
        s3c24xxNandEccAddLineParity(nand->eccm, kMainPairs[i], nand->byteCntM >> i & 1, p);
    nand->byteCntM++;
}

// The spare ECC's line parity takes counter bit 0 into pair 4 and counter
// bits 1, 2 and 3 one after another into pair 3.
static void s3c24xxNandPrvEccsUpdate(S3C24xxNand* nand, uint8_t t)
{
    const bool p = t >> 7;
    nand->eccs[1] ^= uint8_t(t << 6);
    nand->eccs[0] ^= (t >> 2) & 0x0F;
    s3c24xxNandEccAddLineParity(nand->eccs, SPARE_PAIR_BIT0, nand->byteCntS & 1, p);
    for (unsigned i = 1; i < 4; i++)
        s3c24xxNandEccAddLineParity(nand->eccs, SPARE_PAIR_HIGH, nand->byteCntS >> i & 1, p);
    nand->byteCntS++;
}

static void s3c24xxNandPrvEccProcessByte(S3C24xxNand* nand, uint8_t b)
{
    const uint8_t t = s3c24xxNandPrvEccCalcBits(b);
    if (!(nand->nfcont & NFCONT_SPARE_ECC_LOCK))
        s3c24xxNandPrvEccsUpdate(nand, t);
    if (!(nand->nfcont & NFCONT_MAIN_ECC_LOCK))
        s3c24xxNandPrvEccmUpdate(nand, t);
}

static void s3c24xxNandPrvEccReset(S3C24xxNand* nand)
{
    memset(nand->eccm, 0xFF, sizeof nand->eccm);
    memset(nand->eccs, 0xFF, sizeof nand->eccs);
    nand->byteCntS = 0;
    nand->byteCntM = 0;
}

// Compares one area's ECC as stored in the flash with the computed one; the
// low `k` bits of the last byte are not compared (the computation never
// touches them).
static S3C2440nandEccErrorType s3c24xxNandPrvEccCommonOps(const uint8_t* stored, const uint8_t* computed, unsigned n,
                                                          unsigned k)
{
    unsigned bits = 0;
    for (unsigned i = 0; i < n; i++) {
        uint8_t s = stored[i];
        if (i == n - 1)
            s = uint8_t((s & ~((1u << k) - 1)) | (computed[i] & ((1u << k) - 1)));
        bits += __builtin_popcount(uint8_t(s ^ computed[i]));
    }
    if (!bits)
        return S3C2440nandEccNoError;
    return bits == 1 ? S3C2440nandEccErrorInEccData : S3C2440nandEccUncorrectibleError;
}

static uint32_t s3c24xxNandPrvCorrect(const S3C24xxNand* nand)
{
    const uint8_t mainStored[4] = {uint8_t(nand->meccd[0]), uint8_t(nand->meccd[0] >> 16), uint8_t(nand->meccd[1]),
                                   uint8_t(nand->meccd[1] >> 16)};
    const uint8_t spareStored[2] = {uint8_t(nand->seccd), uint8_t(nand->seccd >> 16)};
    const uint32_t mainRes = s3c24xxNandPrvEccCommonOps(mainStored, nand->eccm, 4, 4);
    const uint32_t spareRes = s3c24xxNandPrvEccCommonOps(spareStored, nand->eccs, 2, 2);
    return mainRes | spareRes << 2;
}

static void s3c24xxNandPrvNandReadyCbk(void* userData, bool ready)
{
    S3C24xxNand* nand = static_cast<S3C24xxNand*>(userData);
    const bool edge = nand->nfcont & NFCONT_RNB_FALLING ? nand->nandWasReady && !ready : !nand->nandWasReady && ready;
    if (edge) {
        nand->nfstat |= NFSTAT_RNB_EDGE;
        if (nand->nfcont & NFCONT_RNB_INT_EN)
            socIcInt(nand->ic, S3C2440_I_NAND, true);
    }
    nand->nandWasReady = ready;
}

// n data bytes, lowest first; a refused byte fails the access at once, the
// bytes before it stay moved and counted.
static bool s3c24xxNandPrvDataR(S3C24xxNand* nand, unsigned n, uint32_t* v)
{
    if (!nand->nand)
        return false;
    *v = 0;
    for (unsigned i = 0; i < n; i++) {
        uint8_t b;
        if (!nandRead(nand->nand, false, false, &b))
            return false;
        s3c24xxNandPrvEccProcessByte(nand, b);
        *v |= uint32_t(b) << (8 * i);
    }
    return true;
}

static bool s3c24xxNandPrvDataW(S3C24xxNand* nand, unsigned n, uint32_t v)
{
    if (!nand->nand)
        return false;
    for (unsigned i = 0; i < n; i++) {
        const uint8_t b = uint8_t(v >> (8 * i));
        if (!nandWrite(nand->nand, false, false, b))
            return false;
        s3c24xxNandPrvEccProcessByte(nand, b);
    }
    return true;
}

static uint8_t s3c24xxNandPrvStat(const S3C24xxNand* nand)
{
    const bool ready = nand->nand && nandIsReady(nand->nand);
    return uint8_t(nand->nfstat | (nand->nfcont & NFCONT_NCE) | (ready ? NFSTAT_RNB : 0));
}

static bool s3c24xxNandPrvRegRead(S3C24xxNand* nand, uint32_t off, unsigned size, uint32_t* v)
{
    switch (off) {
    case reg::NFCONF: *v = nand->nfconf; return true;
    case reg::NFCONT: *v = nand->nfcont; return true;
    case reg::NFDATA: return s3c24xxNandPrvDataR(nand, size, v);
    case reg::NFSTAT: *v = s3c24xxNandPrvStat(nand); return true;
    case reg::NFMECC1: *v = 0; return true;
    }
    if (size != 4)
        return false;
    switch (off) {
    case reg::NFMECCD0:
    case reg::NFMECCD1:
        if (!s3c24xxNandPrvDataR(nand, 4, v))
            return false;
        nand->meccd[(off - reg::NFMECCD0) / 4] = *v;
        return true;
    case reg::NFSECCD:
        if (!s3c24xxNandPrvDataR(nand, 4, v))
            return false;
        nand->seccd = *v;
        return true;
    case reg::NFESTAT0: *v = s3c24xxNandPrvCorrect(nand); return true;
    case reg::NFESTAT1: *v = 0; return true;
    case reg::NFMECC0: memcpy(v, nand->eccm, 4); return true;
    case reg::NFSECC: *v = nand->eccs[0] | uint32_t(nand->eccs[1]) << 8; return true;
    case reg::NFSBLK: *v = nand->nfsblk; return true;
    case reg::NFEBLK: *v = nand->nfeblk; return true;
    default: return false;  // NFCMMD and NFADDR are write-only
    }
}

static bool s3c24xxNandPrvRegWrite(S3C24xxNand* nand, uint32_t off, unsigned size, uint32_t v)
{
    switch (off) {
    case reg::NFCONF:
        if (size == 1)
            return false;
        nand->nfconf = uint16_t((nand->nfconf & NFCONF_STRAPS) | (v & NFCONF_GUEST));
        return true;
    case reg::NFCONT:
        if (size == 1)
            return false;
        nand->nfcont = uint16_t((v & NFCONT_GUEST) | (nand->nfcont & NFCONT_LOCK_TIGHT));
        if (v & NFCONT_INIT_ECC)
            s3c24xxNandPrvEccReset(nand);
        return true;
    case reg::NFCMMD: return s3c24xxNandCycle(nand->nand, nand->wake, true, uint8_t(v));
    case reg::NFADDR: return s3c24xxNandCycle(nand->nand, nand->wake, false, uint8_t(v));
    case reg::NFDATA: return s3c24xxNandPrvDataW(nand, size, v);
    case reg::NFSTAT: nand->nfstat &= uint8_t(~(v & NFSTAT_LATCHED)); return true;
    case reg::NFMECC0:
    case reg::NFMECC1:
    case reg::NFSECC: return true;  // computed: writes are ignored
    }
    if (size != 4)
        return false;
    switch (off) {
    case reg::NFMECCD0: nand->meccd[0] = v; return true;
    case reg::NFMECCD1: nand->meccd[1] = v; return true;
    case reg::NFSECCD: nand->seccd = v; return true;
    case reg::NFSBLK:
    case reg::NFEBLK:
        if (nand->nfcont & NFCONT_LOCK_TIGHT)
            return false;
        (off == reg::NFSBLK ? nand->nfsblk : nand->nfeblk) = v & NFBLK_MASK;
        return true;
    default: return false;  // the ECC status registers are read-only
    }
}

static bool s3c24xxNandPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxNand* nand = static_cast<S3C24xxNand*>(userData);
    const uint32_t off = pa - S3C2440_NAND_BASE;
    if ((size != 1 && size != 2 && size != 4) || (off & 3))
        return false;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return s3c24xxNandPrvRegWrite(nand, off, size, v);
    }
    if (!s3c24xxNandPrvRegRead(nand, off, size, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

S3C24xxNand* s3c24xxNandInit(ArmMem* physMem, NAND* nandChip, SocIc* ic, SocGpio* gpio)
{
    S3C24xxNand* nand = unitAlloc<S3C24xxNand>("cannot alloc NAND unit");
    nand->ic = ic;
    nand->nand = nandChip;
    nand->nfconf = 0x1000;
    nand->nfcont = 0x0262;
    for (const Strap& s : kStraps)
        if (socGpioGetState(gpio, s.gpio) == SocGpioStateHigh)
            nand->nfconf |= s.bit;
    if (nandChip) {
        nandSecondReadyCbkSet(nandChip, s3c24xxNandPrvNandReadyCbk, nand);
        nand->nandWasReady = nandIsReady(nandChip);
    }
    unitRegionAdd(physMem, S3C2440_NAND_BASE, S3C2440_NAND_SIZE, s3c24xxNandPrvMemAccessF, nand,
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

bool s3c24xxNandIdle(const S3C24xxNand* nand)
{
    return !nand->nand || nandIsReady(nand->nand);
}
