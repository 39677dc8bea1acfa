// OMAP camera interface. No sensor is attached: the guest may program the
// clocks, mode and GPIO, the status registers never show a frame, and a read
// of the data FIFO, which only a capture would fill, stops the emulation.
// Every access is traced on standard error, since a guest that reaches for
// the camera is one whose expectations are worth seeing. The interrupt
// controller and DMA pointers are kept for the frames that never come.
#include "omap_Camera.h"

#include "omap_Access.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t CTRLCLOCK = 0x00;
constexpr uint32_t IT_STATUS = 0x04;
constexpr uint32_t MODE = 0x08;
constexpr uint32_t STATUS = 0x0C;
constexpr uint32_t CAMDATA = 0x10;
constexpr uint32_t GPIO = 0x14;
constexpr uint32_t PEAK_COUNTER = 0x18;
}  // namespace reg

static constexpr uint32_t MODE_MASK = 0x7FFFF;
static constexpr uint8_t GPIO_MASK = 0x01;
static constexpr uint8_t PEAK_COUNTER_MASK = 0x7F;

struct OmapCamera {
    SocDma* dma;
    SocIc* ic;
    uint32_t mode;
    uint8_t ctrlClock;
    uint8_t itStatus;
    uint8_t status;
    uint8_t gpio;
    uint8_t peakCounter;
};

static bool omapCameraPrvReg(OmapCamera* cam, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::CTRLCLOCK: omapRegPlain(cam->ctrlClock, 0xFF, write, v); return true;
    case reg::IT_STATUS:
        if (!write)
            v = cam->itStatus;
        return true;
    case reg::MODE: omapRegPlain(cam->mode, MODE_MASK, write, v); return true;
    case reg::STATUS:
        if (!write)
            v = cam->status;
        return true;
    case reg::CAMDATA:
        if (!write)
            emuStop("camera fifo not impl\n");
        return false;
    case reg::GPIO: omapRegPlain(cam->gpio, GPIO_MASK, write, v); return true;
    case reg::PEAK_COUNTER: omapRegPlain(cam->peakCounter, PEAK_COUNTER_MASK, write, v); return true;
    default: return false;
    }
}

static bool omapCameraPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    if (!omapAccessOk("omapCameraPrvMemAccessF", pa, size, write, OMAP_ACCESS_4))
        return false;
    OmapCamera* cam = static_cast<OmapCamera*>(userData);
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, 4);
        fprintf(stderr, "CAM 0x%08x->[0x%08x]\n", v, pa);
        return omapCameraPrvReg(cam, pa - OMAP_CAMIF_BASE, true, v);
    }
    const bool ok = omapCameraPrvReg(cam, pa - OMAP_CAMIF_BASE, false, v);
    if (!ok)
        v = 0;
    fprintf(stderr, "CAM [0x%08x] -> 0x%08x (%s)\n", pa, v, ok ? "SUCCESS" : "FAIL");
    memcpy(buf, &v, 4);
    return ok;
}

OmapCamera* omapCameraInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    OmapCamera* cam = unitAlloc<OmapCamera>("cannot alloc CameraIF");
    cam->dma = dma;
    cam->ic = ic;
    unitRegionAdd(physMem, OMAP_CAMIF_BASE, OMAP_CAMIF_SIZE, omapCameraPrvMemAccessF, cam,
                  "cannot add CameraIF to MEM\n");
    return cam;
}
