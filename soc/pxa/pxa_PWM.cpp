// PXA pulse-width modulator. Boards drive the backlight or a vibrator from
// these outputs; no output is modelled, so the unit holds the three fields at
// their hardware widths. The register is chosen by address bits 2-3 alone,
// which is how the PXA27x's PWM2 and PWM3, 0x10 bytes after PWM0 and PWM1,
// decode the same way.
#include "pxa_PWM.h"

#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace reg {
constexpr uint32_t PWMCR = 0x0;
constexpr uint32_t PWMDCR = 0x4;
constexpr uint32_t PWMPCR = 0x8;
}  // namespace reg

struct PxaPwm {
    uint32_t duty : 11;
    uint32_t per : 10;
    uint32_t ctrl : 7;
};

static bool pxaPwmPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaPwm* pwm = static_cast<PxaPwm*>(userData);
    if (size != 4)
        return unitBadAccess("pxaPwmPrvMemAccessF", write, size, pa);
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, 4);
    // The bit-fields keep only the low bits of what is stored: the hardware's
    // field widths.
    switch (pa & 0xC) {
    case reg::PWMCR:
        if (write)
            pwm->ctrl = v & 0x7F;
        v = pwm->ctrl;
        break;
    case reg::PWMDCR:
        if (write)
            pwm->duty = v & 0x7FF;
        v = pwm->duty;
        break;
    case reg::PWMPCR:
        if (write)
            pwm->per = v & 0x3FF;
        v = pwm->per;
        break;
    default: v = 0; break;
    }
    if (!write)
        memcpy(buf, &v, 4);
    return true;
}

PxaPwm* pxaPwmInit(ArmMem* physMem, uint32_t base)
{
    PxaPwm* pwm = new (std::nothrow) PxaPwm{};
    if (!pwm) {
        fprintf(stderr, "cannot alloc PWM at 0x%08x", (unsigned)base);
        abort();
    }
    if (!memRegionAdd(physMem, base, PXA_PWM_SIZE, pxaPwmPrvMemAccessF, pwm)) {
        fprintf(stderr, "cannot add PWM at 0x%08x to MEM\n", (unsigned)base);
        abort();
    }
    return pwm;
}
