// The I2S audio serial controller: sample FIFOs with status, interrupt and
// DMA requests. Only the PXA family has one.
#pragma once

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocI2s;

SocI2s* socI2sInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// One sample period: one sample out of the transmit FIFO, one into the
// receive FIFO.
void socI2sPeriodic(SocI2s* i2s);
