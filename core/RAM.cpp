#include "RAM.h"

#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Only the first byte is tested against the end: every caller keeps an access
// aligned to its size and every block is a multiple of 64 bytes, so no access
// can run past the buffer.
static bool ramAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    ArmRam* ram = static_cast<ArmRam*>(userData);
    const uint32_t offset = pa - ram->adr;
    if (offset >= ram->sz)
        return false;
    uint8_t* p = reinterpret_cast<uint8_t*>(ram->buf) + offset;

    // Fixed-size moves, so each case compiles to plain loads and stores. The
    // sizes are those of the bus masters: CPU data (1 to 8), cache-line fills
    // (32), DMA and LCD bursts (16 and 64 on reads only).
    switch (size) {
    case 1: write ? memcpy(p, buf, 1) : memcpy(buf, p, 1); return true;
    case 2: write ? memcpy(p, buf, 2) : memcpy(buf, p, 2); return true;
    case 4: write ? memcpy(p, buf, 4) : memcpy(buf, p, 4); return true;
    case 8: write ? memcpy(p, buf, 8) : memcpy(buf, p, 8); return true;
    case 32: write ? memcpy(p, buf, 32) : memcpy(buf, p, 32); return true;
    case 16: if (write) return false; memcpy(buf, p, 16); return true;
    case 64: if (write) return false; memcpy(buf, p, 64); return true;
    default: return false;
    }
}

static uint8_t* ramDirectF(void* userData, uint32_t pa, bool)
{
    ArmRam* ram = static_cast<ArmRam*>(userData);
    return reinterpret_cast<uint8_t*>(ram->buf) + (pa - ram->adr);
}

ArmRam* ramInit(ArmMem* mem, uint32_t adr, uint32_t sz, uint32_t* buf)
{
    ArmRam* ram = new (std::nothrow) ArmRam{adr, sz, buf};
    if (!ram) {
        fprintf(stderr, "cannot alloc RAM at 0x%08x", (unsigned)adr);
        abort();
    }
    if (!memRegionAdd(mem, adr, sz, ramAccessF, ram)) {
        fprintf(stderr, "cannot add RAM at 0x%08x to MEM\n", (unsigned)adr);
        abort();
    }
    // Reads and writes of up to 8 bytes copy plainly; they may bypass ramAccessF.
    memRegionSetDirect(mem, adr, ramDirectF);
    return ram;
}
