// Winbond W86L488 SD host controller with its five-pin GPIO port, on the
// static memory bus of the Tungsten T3 and the Axim X3.
#pragma once

#include <cstdint>

inline constexpr uint32_t W86L488_BASE_T3 = 0x08000000;
inline constexpr uint32_t W86L488_BASE_AXIM = 0x0C000000;
inline constexpr uint32_t W86L488_SIZE = 0x10;

struct ArmMem;
struct SocGpio;
struct VSD;
struct W86L488;

// `vsd` may be null (no card in the slot); a negative `intPin` leaves the
// interrupt line unconnected.
W86L488* w86l488init(ArmMem* physMem, SocGpio* gpio, uint32_t base, VSD* vsd, int intPin);
