// TPS65010 battery charger and power manager on I2C (address 0x48).
#pragma once

#include "soc_I2C.h"

struct Tps65010;

Tps65010* tps65010Init(SocI2c* i2c);
