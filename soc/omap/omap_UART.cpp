// The OMAP UARTs: the shared serial port, each in a 2 KB register block.
#include "omap_UART.h"

SocUart* socUartInit(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq)
{
    return socUartCreate(physMem, ic, baseAddr, irq, OMAP_UART_SIZE, "omapUART");
}
