// Small helpers shared by every unit, and the one way the emulation stops.
#pragma once

#include "mem.h"

#include <cstdint>

// Prints the message (printf-style) on standard error, flushes every open
// stream (the SD card image among them, so no guest write is lost) and aborts.
// Every condition the emulation cannot continue from goes through here.
[[noreturn]] void emuStop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Allocates a zero-filled object of type T for a unit that lives for the
// whole process; prints `failMsg` and aborts when the host is out of memory.
template <typename T>
T* unitAlloc(const char* failMsg);

// A register block's answer to an access of a size it does not take: prints
// "<accessF>: Unexpected <read|write> of <size> bytes to <pa>" and returns
// false, which the caller hands back so that the bus stops the emulation.
bool unitBadAccess(const char* accessF, bool write, uint_fast8_t size, uint32_t pa);

// Adds a unit's register block to the bus; prints `failMsg` and aborts when
// the range is taken or the bus has no free slot.
void unitRegionAdd(ArmMem* mem, uint32_t pa, uint32_t sz, ArmMemAccessF aF, void* uD, const char* failMsg);

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

template <typename T>
T* unitAlloc(const char* failMsg)
{
    T* p = new (std::nothrow) T{};
    if (!p) {
        fputs(failMsg, stderr);
        abort();
    }
    return p;
}

// The decoder of a register block that takes word accesses only: the size
// check with its line, then the unit's register read or write at the offset
// from `base`; either refuses a register it does not have by returning false.
template <typename Unit>
bool unitWordAccess(const char* accessF, Unit* unit, uint32_t base, uint32_t pa, uint_fast8_t size, bool write,
                    void* buf, bool (*regRead)(const Unit*, uint32_t, uint32_t*),
                    bool (*regWrite)(Unit*, uint32_t, uint32_t))
{
    if (size != 4)
        return unitBadAccess(accessF, write, size, pa);
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return regWrite(unit, pa - base, v);
    }
    if (!regRead(unit, pa - base, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}
