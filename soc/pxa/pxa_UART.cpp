// The PXA UARTs: the shared serial port, each in a 64 KB register block.
#include "pxa_UART.h"

SocUart* socUartInit(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq)
{
    return socUartCreate(physMem, ic, baseAddr, irq, PXA_UART_SIZE, "pxaUART");
}
