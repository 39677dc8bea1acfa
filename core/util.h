// Small helpers shared by every unit, and the one way the emulation stops.
#pragma once

#include <cstdint>

// Prints the message (printf-style) on standard error, flushes every open
// stream (the SD card image among them, so no guest write is lost) and aborts.
// Every condition the emulation cannot continue from goes through here.
[[noreturn]] void emuStop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Allocates a zero-filled object of type T for a unit that lives for the
// whole process; prints `failMsg` and aborts when the host is out of memory.
template <typename T>
T* unitAlloc(const char* failMsg);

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
