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
