// AK4534 audio codec: its control registers on I2C (address 0x10).
#pragma once

#include "soc_GPIO.h"
#include "soc_I2C.h"
#include "soc_I2S.h"

struct AK4534;

// The I2S and GPIO units are taken for the codec's audio side, which is not
// modelled.
AK4534* ak4534Init(SocI2c* i2c, SocI2s* i2s, SocGpio* gpio);
