// The setup and run-time entry points of the S3C24xx boards, over the values
// of the board file linked with it (s3c24xxBoard.h).
#include "s3c24xxBoard.h"

#include "device.h"
#include "s3c24xx_ADC.h"
#include "socS3C24xx.h"

#include <cstdio>

static constexpr uint32_t RAM4_BASE = 0xA0000000;
static constexpr uint32_t RAM4_SIZE = 2048;
// The ADC input the battery voltage reaches.
static constexpr uint8_t ADC_BATTERY = 0;
// The ADC converts to 10 bits.
static constexpr int32_t ADC_MAX = 0x3FF;

static NAND* mNand;  // null when the image was too short
static S3C24xxAdc* mAdc;
static ArmRam* mWeirdBusAccess;

// The steps run in this order, and a failing one prints its line and aborts
// (the boot loader's included). A short NAND image leaves no chip, which the
// boot loader then refuses.
void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD*, FILE* nandFile)
{
    const S3cBoardWiring& w = s3cBoardWiring;
    mNand = nandInit(nandFile, w.nandSpecs, w.nandReady, sp->gpio);

    mWeirdBusAccess = boardRam4(sp->mem, RAM4_BASE, RAM4_SIZE);

    boardSetGpioLevels(sp->gpio, w.levels);
    boardAddGpioKeys(kp, w.keys);

    mAdc = static_cast<S3C24xxAdc*>(sp->adc);
    s3c24xxAdcSetAuxAdc(mAdc, ADC_BATTERY, w.batteryMv);

    socBootload(sp->soc, w.bootParams, mNand);
    sp->nand = mNand;
}

void devicePeriodic(uint32_t)
{
}

// A negative pixel stays negative, which the ADC takes as pen up. So does a
// raw value beyond the ADC's 10 bits: a drag past the panel's edge lifts the
// pen rather than wrapping round to the far side.
static int32_t s3cBoardPrvPanelValue(int pixel, int32_t tenths, int32_t offset)
{
    if (pixel < 0)
        return pixel;
    const int64_t raw = offset + int64_t(tenths) * pixel / 10;
    return raw > ADC_MAX ? -1 : int32_t(raw);
}

void deviceTouch(int x, int y)
{
    const S3cPanelMap& m = s3cBoardWiring.panel;
    s3c24xxAdcSetPenPos(mAdc, s3cBoardPrvPanelValue(x, m.xTenths, m.xOffset),
                        s3cBoardPrvPanelValue(y, m.yTenths, m.yOffset));
}

void deviceKey(uint32_t, bool)
{
}
