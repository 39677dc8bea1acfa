// PXA27x keypad controller. The board closes and opens matrix contacts one
// at a time; each change re-evaluates the matrix at once, either as an
// automatic scan (KPAS/KPASMKP, interrupting when the pattern changed) or as
// a manual scan of the columns the guest drives (KPC.MS0-7 into KPMK).
// Scans take no time here, so KPC.AS never reads back as set. No direct keys
// or rotary encoders are wired: their registers show the idle state.
#include "pxa270_KPC.h"

#include "pxa_IC.h"
#include "util.h"

#include <bit>
#include <cstring>

namespace reg {
constexpr uint32_t KPC = 0x00;
constexpr uint32_t KPDK = 0x08;
constexpr uint32_t KPREC = 0x10;
constexpr uint32_t KPMK = 0x18;
constexpr uint32_t KPAS = 0x20;
constexpr uint32_t KPASMKP0 = 0x28;  // KPASMKP0-3 every 8 bytes up to 0x40
constexpr uint32_t KPASMKP3 = 0x40;
constexpr uint32_t KPKDI = 0x48;
}  // namespace reg

// KPC
static constexpr uint32_t KPC_DIE = 1u << 0;   // direct interrupt enable
static constexpr uint32_t KPC_DE = 1u << 1;    // direct keys enable
static constexpr uint32_t KPC_REE0 = 1u << 2;  // rotary encoder 0 enable
static constexpr uint32_t KPC_REE1 = 1u << 3;
static constexpr uint32_t KPC_DI = 1u << 5;  // direct interrupt (status)
static constexpr uint32_t KPC_RSVD10 = 1u << 10;
static constexpr uint32_t KPC_MIE = 1u << 11;  // matrix interrupt enable
static constexpr uint32_t KPC_ME = 1u << 12;   // matrix enable
static constexpr unsigned KPC_MS_SHIFT = 13;   // MS0-MS7: manual drive of column n
static constexpr uint32_t KPC_IMKP = 1u << 21;  // ignore multiple key presses
static constexpr uint32_t KPC_MI = 1u << 22;    // matrix interrupt (status)
static constexpr unsigned KPC_MKCN_SHIFT = 23;  // last column number
static constexpr unsigned KPC_MKRN_SHIFT = 26;  // last row number
static constexpr uint32_t KPC_ASACT = 1u << 29;  // automatic scan on activity
static constexpr uint32_t KPC_AS = 1u << 30;     // start one automatic scan
static constexpr uint32_t KPC_RSVD31 = 1u << 31;
// Status bits only the controller sets, and bits a write never stores.
static constexpr uint32_t KPC_STATUS = KPC_DI | KPC_MI;
static constexpr uint32_t KPC_NOT_STORED = KPC_STATUS | KPC_RSVD10 | KPC_AS | KPC_RSVD31;

// KPMK
static constexpr uint32_t KPMK_MKP = 1u << 31;  // a matrix key changed

// KPAS: the position of a single pressed key and how many are down.
static constexpr uint32_t KPAS_CP_RP = 0xFF;  // column in 3:0, row in 7:4
static constexpr unsigned KPAS_RP_SHIFT = 4;
static constexpr uint32_t KPAS_MUKP_ONE = 1u << 26;
static constexpr uint32_t KPAS_MUKP_MANY = 1u << 28;
static constexpr uint32_t KPAS_MUKP = 0x1Fu << 26;

// KPDK / KPREC
static constexpr uint32_t KPDK_DKP = 1u << 31;
static constexpr uint16_t KPREC_VISIBLE = 0xC0FF;  // count and the two overflow bits
static constexpr uint16_t KPREC_OVERFLOW = 0xC000;
static constexpr uint16_t KPREC_KEPT = 0x0300;

static constexpr unsigned NUM_COLS = 8;
static constexpr unsigned NUM_ROWS = 8;

struct PxaKpc {
    SocIc* ic;
    uint32_t kpc;
    uint32_t kpmk;
    uint32_t kpas;
    uint32_t kpasmkp[4];
    uint16_t kpkdi;
    bool kpdkChanged;
    uint64_t prevKeys;
    uint8_t matrixKeys[NUM_COLS];  // bit r of entry n: row r of column n is closed
    uint8_t directKeys;
    uint8_t numMatrixKeysPressed;
    uint16_t jogSta[2];
};

static unsigned pxaKpcPrvLastCol(const PxaKpc* kpc)
{
    return kpc->kpc >> KPC_MKCN_SHIFT & 7;
}

static uint8_t pxaKpcPrvRowMask(const PxaKpc* kpc)
{
    return uint8_t((2u << (kpc->kpc >> KPC_MKRN_SHIFT & 7)) - 1);
}

static void pxaKpcPrvIrqRecalc(PxaKpc* kpc)
{
    const uint32_t k = kpc->kpc;
    const bool matrix = (k & (KPC_MI | KPC_MIE | KPC_ME)) == (KPC_MI | KPC_MIE | KPC_ME);
    const bool direct = (k & (KPC_DI | KPC_DIE | KPC_DE)) == (KPC_DI | KPC_DIE | KPC_DE);
    socIcInt(kpc->ic, PXA_I_KEYPAD, matrix || direct);
}

// Scans columns 0..MKCN, rows 0..MKRN. With `causeIrq`, a key pattern that
// differs from the last scan's raises the matrix interrupt.
static void pxaKpcPrvDoAutoScan(PxaKpc* kpc, bool causeIrq)
{
    const uint8_t rowMask = pxaKpcPrvRowMask(kpc);
    unsigned numKeys = 0;
    uint64_t state = 0;

    kpc->kpas &= ~(KPAS_CP_RP | KPAS_MUKP);
    memset(kpc->kpasmkp, 0, sizeof kpc->kpasmkp);
    for (unsigned col = 0; col <= pxaKpcPrvLastCol(kpc); col++) {
        const uint8_t keys = kpc->matrixKeys[col] & rowMask;
        kpc->kpasmkp[col / 2] |= uint32_t(keys) << (16 * (col & 1));
        if (std::popcount(keys) > 1)
            numKeys += 2;
        else if (keys) {
            if (!numKeys)
                kpc->kpas |= col | unsigned(std::countr_zero(keys)) << KPAS_RP_SHIFT;
            numKeys++;
        }
        state = state << 8 | keys;
    }
    if (numKeys == 1)
        kpc->kpas |= KPAS_MUKP_ONE;
    else if (numKeys > 1)
        kpc->kpas |= KPAS_MUKP_MANY | KPAS_CP_RP;

    if (causeIrq && state != kpc->prevKeys)
        kpc->kpc |= KPC_MI;
    kpc->prevKeys = state;
}

// Manual scan: the rows seen on the columns the guest drives.
static void pxaKpcPrvManualScan(PxaKpc* kpc)
{
    uint8_t rows = 0;
    for (unsigned col = 0; col <= pxaKpcPrvLastCol(kpc); col++)
        if (kpc->kpc >> (KPC_MS_SHIFT + col) & 1)
            rows |= kpc->matrixKeys[col];
    rows &= pxaKpcPrvRowMask(kpc);
    kpc->kpmk = rows;
    if (rows)
        kpc->kpc |= KPC_MI;
}

static void pxaKpcPrvMatrixRecalc(PxaKpc* kpc, bool lastKeyChangeWasDown)
{
    if (kpc->kpc & KPC_ME) {
        if (!(kpc->kpc & KPC_ASACT))
            pxaKpcPrvManualScan(kpc);
        else if (!(kpc->kpc & KPC_IMKP))
            pxaKpcPrvDoAutoScan(kpc, true);
        // Ignoring multiple presses: scan only when a press leaves exactly
        // one key down or a release leaves none.
        else if (kpc->numMatrixKeysPressed == (lastKeyChangeWasDown ? 1 : 0))
            pxaKpcPrvDoAutoScan(kpc, true);
    }
    pxaKpcPrvIrqRecalc(kpc);
}

static void pxaKpcPrvKpcWrite(PxaKpc* kpc, uint32_t v)
{
    kpc->kpc = (v & ~KPC_NOT_STORED) | (kpc->kpc & KPC_STATUS);
    if (v & KPC_AS) {
        pxaKpcPrvDoAutoScan(kpc, false);
        pxaKpcPrvIrqRecalc(kpc);
    } else
        pxaKpcPrvMatrixRecalc(kpc, false);
}

static uint32_t pxaKpcPrvKpdkRead(PxaKpc* kpc)
{
    uint32_t v = uint8_t(~kpc->directKeys) | (kpc->kpdkChanged ? KPDK_DKP : 0);
    // Direct inputs 0-1 and 2-3 belong to the rotary encoders when enabled.
    if (kpc->kpc & KPC_REE0)
        v &= ~0x3u;
    if (kpc->kpc & KPC_REE1)
        v &= ~0xCu;
    kpc->kpdkChanged = false;
    return v;
}

static uint32_t pxaKpcPrvKprecRead(PxaKpc* kpc)
{
    const uint32_t v = uint32_t(kpc->jogSta[1] & KPREC_VISIBLE) << 16 | (kpc->jogSta[0] & KPREC_VISIBLE);
    for (uint16_t& s : kpc->jogSta)
        s &= uint16_t(~KPREC_OVERFLOW);
    return v;
}

static void pxaKpcPrvKprecWrite(PxaKpc* kpc, uint32_t v)
{
    for (unsigned i = 0; i < 2; i++)
        kpc->jogSta[i] = uint16_t((kpc->jogSta[i] & KPREC_KEPT) | ((v >> (16 * i)) & KPREC_VISIBLE));
}

static uint32_t pxaKpcPrvRegRead(PxaKpc* kpc, uint32_t off)
{
    uint32_t v;
    switch (off) {
    case reg::KPC:
        v = kpc->kpc;
        kpc->kpc &= ~KPC_STATUS;
        pxaKpcPrvIrqRecalc(kpc);
        return v;
    case reg::KPDK: return pxaKpcPrvKpdkRead(kpc);
    case reg::KPREC: return pxaKpcPrvKprecRead(kpc);
    case reg::KPMK:
        v = kpc->kpmk;
        kpc->kpmk &= ~KPMK_MKP;
        return v;
    case reg::KPAS: return kpc->kpas;
    case reg::KPASMKP0 ... reg::KPASMKP3: return kpc->kpasmkp[(off - reg::KPASMKP0) / 8];
    default: return kpc->kpkdi;  // reg::KPKDI, the only offset left
    }
}

static void pxaKpcPrvRegWrite(PxaKpc* kpc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::KPC: pxaKpcPrvKpcWrite(kpc, v); break;
    case reg::KPREC: pxaKpcPrvKprecWrite(kpc, v); break;
    case reg::KPKDI: kpc->kpkdi = uint16_t(v); break;
    default: break;  // the status and scan-result registers are read-only
    }
}

static bool pxaKpcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaKpc* kpc = static_cast<PxaKpc*>(userData);
    const uint32_t off = pa - PXA270_KPC_BASE;
    // The registers lie every 8 bytes; the words between them do not exist.
    if (size != 4 || (off & 7))
        return unitBadAccess("pxaKpcPrvMemAccessF", write, size, pa);
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        pxaKpcPrvRegWrite(kpc, off, v);
    } else {
        v = pxaKpcPrvRegRead(kpc, off);
        memcpy(buf, &v, 4);
    }
    return true;
}

PxaKpc* pxaKpcInit(ArmMem* physMem, SocIc* ic)
{
    PxaKpc* kpc = unitAlloc<PxaKpc>("cannot alloc KPC");
    kpc->ic = ic;
    kpc->kpas = 0xFF;
    kpc->kpkdi = 0x64;
    unitRegionAdd(physMem, PXA270_KPC_BASE, PXA270_KPC_SIZE, pxaKpcPrvMemAccessF, kpc, "cannot add KPC to MEM\n");
    return kpc;
}

void pxaKpcMatrixKeyChange(PxaKpc* kpc, uint_fast8_t row, uint_fast8_t col, bool isDown)
{
    if (row >= NUM_ROWS || col >= NUM_COLS)
        return;  // no such contact in an 8 x 8 matrix
    const uint8_t bit = uint8_t(1u << row);
    if (bool(kpc->matrixKeys[col] & bit) == isDown)
        return;
    kpc->matrixKeys[col] ^= bit;
    if (isDown)
        kpc->numMatrixKeysPressed++;
    else
        kpc->numMatrixKeysPressed--;
    kpc->kpmk |= KPMK_MKP;
    pxaKpcPrvMatrixRecalc(kpc, isDown);
}
