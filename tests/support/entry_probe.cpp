// A SoC family for the tests of the program entry: socInit reports what it
// was handed on standard error; socRun exercises the SD sector functions on
// the sectors listed in ORVEX_PROBE_SECTORS, then exits 0, or aborts when
// ORVEX_PROBE_ABORT is set (the image must hold the writes either way).
#include "SoC.h"
#include "device.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct SoC {
    SdSectorR r;
    SdSectorW w;
};

uint_fast8_t deviceGetSocRev(void) { return 2; }

SoC* socInit(void** romPieces, const uint32_t* romPieceSizes, uint32_t romNumPieces, uint32_t sdNumSectors,
             SdSectorR sdR, SdSectorW sdW, FILE* nandFile, int gdbPort, uint_fast8_t socRev)
{
    const uint8_t* rom = static_cast<const uint8_t*>(romPieces[0]);
    const uint32_t len = romPieceSizes[0];
    fprintf(stderr, "probe: pieces=%u len=%u", romNumPieces, len);
    if (romNumPieces) {
        fprintf(stderr, " first=%02x last=%02x", rom[0], rom[len - 1]);
        // The buffer is padded to 64 bytes with erased flash.
        fputs(" pad=", stderr);
        for (uint32_t i = len; i % 64; i++)
            fprintf(stderr, "%02x", rom[i]);
    }
    fprintf(stderr, " sd=%u nand=%s gdb=%d rev=%u\n", sdNumSectors, nandFile ? "open" : "none", gdbPort,
            (unsigned)socRev);
    static SoC soc;
    soc = {sdR, sdW};
    return &soc;
}

void socRun(SoC* soc)
{
    const char* list = getenv("ORVEX_PROBE_SECTORS");
    for (const char* p = list; p && *p;) {
        char* end;
        const uint32_t sec = uint32_t(strtoul(p, &end, 0));
        uint8_t out[512], in[512] = {};
        for (unsigned i = 0; i < 512; i++)
            out[i] = uint8_t(sec * 3 + i);
        const bool w = soc->w(sec, out);
        const bool r = soc->r(sec, in);
        fprintf(stderr, "sector %u: w=%d r=%d same=%d\n", sec, w, r, memcmp(in, out, 512) == 0);
        p = *end ? end + 1 : end;
    }
    if (getenv("ORVEX_PROBE_ABORT"))
        abort();
    exit(0);
}
