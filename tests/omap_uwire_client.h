// A uWire client for the OMAP tests: it records every call the uWire makes
// and answers transfers with a fixed word.
#pragma once

#include "soc_uWire.h"

#include <cstdint>
#include <ostream>
#include <vector>

struct UwireCall {
    int toDev, fromDev;
    unsigned sent;
    bool operator==(const UwireCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const UwireCall& c)
{
    return os << "(" << c.toDev << ", " << c.fromDev << ", 0x" << std::hex << c.sent << std::dec << ")";
}

inline constexpr UwireCall UWIRE_SELECT = {-1, -1, 1};
inline constexpr UwireCall UWIRE_RELEASE = {-1, -1, 0};

struct UwireTestClient {
    std::vector<UwireCall> calls;
    uint_fast16_t answer = 0;

    static uint_fast16_t proc(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev, uint_fast16_t sent)
    {
        UwireTestClient* c = static_cast<UwireTestClient*>(userData);
        c->calls.push_back({bitsToDev, bitsFromDev, unsigned(sent)});
        return c->answer;
    }
    bool attach(SocUwire* uw, uint_fast8_t cs) { return socUwireAddClient(uw, cs, proc, this); }
};
