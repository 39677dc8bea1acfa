// S3C24xx SDIO host. Neither program has a card here: commands are stored
// and never carried out, no status bit ever comes on, so the interrupt line
// stays low. The data FIFO and the data counter are not modelled and stop the
// emulation when touched. The S3C2440 moved SDIIMSK in front of the data
// register and widened the data register to four words.
#include "s3c24xx_SDIO.h"

#include "s3c24xx_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t SDICON = 0x00;
constexpr uint32_t SDIPRE = 0x04;
constexpr uint32_t SDICARG = 0x08;
constexpr uint32_t SDICCON = 0x0C;
constexpr uint32_t SDICSTA = 0x10;
constexpr uint32_t SDIRSP0 = 0x14;  // SDIRSP0-3
constexpr uint32_t SDIRSP3 = 0x20;
constexpr uint32_t SDIDTIMER = 0x24;
constexpr uint32_t SDIBSIZE = 0x28;
constexpr uint32_t SDIDCON = 0x2C;
constexpr uint32_t SDIDCNT = 0x30;
constexpr uint32_t SDIDSTA = 0x34;
constexpr uint32_t SDIFSTA = 0x38;
constexpr uint32_t AT_3C = 0x3C;  // S3C2410 SDIDAT, S3C2440 SDIIMSK
constexpr uint32_t AT_40 = 0x40;  // S3C2410 SDIIMSK, S3C2440 SDIDAT
constexpr uint32_t SDIDAT_2440_END = 0x4C;
}  // namespace reg

// Which sizes a register accepts.
static constexpr uint8_t SZ_1 = 1u << 1, SZ_2 = 1u << 2, SZ_4 = 1u << 4;

struct S3C24xxSdio {
    SocDma* dma;
    SocIc* ic;
    VSD* vsd;
    bool soc40;
    uint32_t arg;
    uint32_t resp[4];
    uint32_t sdidtimer, sdidcon, sdiimsk;
    uint16_t cmd, sdicsta, blklen, sdidatsta, sdifsta;
    uint8_t sdicon, sdipre;
};

static void s3c24xxSdioPrvRecalc(S3C24xxSdio* sdio)
{
    const bool on = ((uint32_t(sdio->sdifsta) >> 7) & sdio->sdiimsk & 0x3F) ||
                    ((uint32_t(sdio->sdidatsta) << 3) & sdio->sdiimsk & 0x37C0) ||
                    ((uint32_t(sdio->sdicsta) << 5) & sdio->sdiimsk & 0x3C000);
    socIcInt(sdio->ic, S3C24XX_I_SDIO, on);
}

static bool s3c24xxSdioPrvIsData(const S3C24xxSdio* sdio, uint32_t off)
{
    if (sdio->soc40)
        return off >= reg::AT_40 && off <= reg::SDIDAT_2440_END;
    return off == reg::AT_3C;
}

static uint32_t s3c24xxSdioPrvImskOffset(const S3C24xxSdio* sdio)
{
    return sdio->soc40 ? reg::AT_3C : reg::AT_40;
}

// The sizes each register accepts; 0 for an offset that is not there.
static uint8_t s3c24xxSdioPrvSizes(const S3C24xxSdio* sdio, uint32_t off)
{
    if (off == s3c24xxSdioPrvImskOffset(sdio))
        return SZ_4;
    switch (off) {
    case reg::SDICON:
    case reg::SDIPRE: return SZ_1 | SZ_2 | SZ_4;
    case reg::SDICARG:
    case reg::SDIRSP0:
    case reg::SDIRSP0 + 4:
    case reg::SDIRSP0 + 8:
    case reg::SDIRSP3:
    case reg::SDIDCON:
    case reg::SDIDCNT: return SZ_4;
    case reg::SDICCON:
    case reg::SDICSTA:
    case reg::SDIDTIMER:
    case reg::SDIBSIZE:
    case reg::SDIDSTA:
    case reg::SDIFSTA: return SZ_2 | SZ_4;
    default: return 0;
    }
}

static bool s3c24xxSdioPrvRegRead(const S3C24xxSdio* sdio, uint32_t off, uint32_t* v)
{
    if (off == s3c24xxSdioPrvImskOffset(sdio)) {
        *v = sdio->sdiimsk;
        return true;
    }
    switch (off) {
    case reg::SDICON: *v = sdio->sdicon; return true;
    case reg::SDIPRE: *v = sdio->sdipre; return true;
    case reg::SDICARG: *v = sdio->arg; return true;
    case reg::SDICCON: *v = sdio->cmd; return true;
    case reg::SDICSTA: *v = sdio->sdicsta; return true;
    case reg::SDIRSP0 ... reg::SDIRSP3: *v = sdio->resp[(off - reg::SDIRSP0) / 4]; return true;
    case reg::SDIDTIMER: *v = sdio->sdidtimer; return true;
    case reg::SDIBSIZE: *v = sdio->blklen; return true;
    case reg::SDIDCON: *v = sdio->sdidcon; return true;
    case reg::SDIDCNT: emuStop("not implemented: SDIDCNT\n");
    case reg::SDIDSTA: *v = sdio->sdidatsta; return true;
    case reg::SDIFSTA: *v = sdio->sdifsta; return true;
    default: return false;
    }
}

static bool s3c24xxSdioPrvRegWrite(S3C24xxSdio* sdio, uint32_t off, uint32_t v)
{
    if (off == s3c24xxSdioPrvImskOffset(sdio)) {
        sdio->sdiimsk = v & 0x3FFDF;
        s3c24xxSdioPrvRecalc(sdio);
        return true;
    }
    switch (off) {
    case reg::SDICON: sdio->sdicon = uint8_t(v & 0x3D); return true;
    case reg::SDIPRE: sdio->sdipre = uint8_t(v); return true;
    case reg::SDICARG: sdio->arg = v; return true;
    case reg::SDICCON: sdio->cmd = uint16_t(v & 0x1FEF); return true;  // no card: nothing starts
    case reg::SDIDTIMER: sdio->sdidtimer = v & 0x7FFFFF; return true;
    case reg::SDIBSIZE: sdio->blklen = uint16_t(v & 0xFFF); return true;
    case reg::SDIDCON: sdio->sdidcon = v & 0x1FFFFFF; return true;
    case reg::SDICSTA: sdio->sdicsta &= uint16_t(~(v & 0x1E00)); break;
    case reg::SDIDSTA: sdio->sdidatsta &= uint16_t(~(v & 0xEF8)); break;
    case reg::SDIFSTA: sdio->sdifsta &= uint16_t(~(v & 0xC200)); break;
    default: return false;  // the responses and the data counter are read-only
    }
    s3c24xxSdioPrvRecalc(sdio);
    return true;
}

// Refused accesses fail without a line of their own.
static bool s3c24xxSdioPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxSdio* sdio = static_cast<S3C24xxSdio*>(userData);
    const uint32_t off = pa - S3C24XX_SDIO_BASE;
    if (s3c24xxSdioPrvIsData(sdio, off))
        emuStop(write ? "SDIO FIFO W unimpl\n" : "SDIO FIFO R unimpl\n");
    if (size > 4 || !(s3c24xxSdioPrvSizes(sdio, off) >> size & 1))
        return false;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return s3c24xxSdioPrvRegWrite(sdio, off, v);
    }
    if (!s3c24xxSdioPrvRegRead(sdio, off, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

S3C24xxSdio* s3c24xxSdioInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint_fast8_t socRev)
{
    S3C24xxSdio* sdio = unitAlloc<S3C24xxSdio>("cannot alloc SDIO unit");
    sdio->dma = dma;
    sdio->ic = ic;
    sdio->soc40 = socRev == 1;
    unitRegionAdd(physMem, S3C24XX_SDIO_BASE, S3C24XX_SDIO_SIZE, s3c24xxSdioPrvMemAccessF, sdio,
                  "cannot add SDIO unit to MEM\n");
    return sdio;
}

void s3c24xxSdioInsert(S3C24xxSdio* sdio, VSD* vsd)
{
    sdio->vsd = vsd;
}
