#include "util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void emuStop(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    // fflush(NULL) reaches every output stream, so the SD image's stream
    // buffer lands in the file before the process dies.
    fflush(nullptr);
    abort();
}

bool unitBadAccess(const char* accessF, bool write, uint_fast8_t size, uint32_t pa)
{
    fprintf(stderr, "%s: Unexpected %s of %u bytes to 0x%08x\n", accessF, write ? "write" : "read", (unsigned)size,
            (unsigned)pa);
    return false;
}

void unitRegionAdd(ArmMem* mem, uint32_t pa, uint32_t sz, ArmMemAccessF aF, void* uD, const char* failMsg)
{
    if (!memRegionAdd(mem, pa, sz, aF, uD)) {
        fputs(failMsg, stderr);
        abort();
    }
}
