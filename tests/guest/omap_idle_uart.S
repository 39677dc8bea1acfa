@ The UARTs the run loop leaves out while they are idle, given work in the
@ middle of a long CPU-only stretch, by the port or by the interrupt
@ controller. The polling loops count their rounds (four instructions each)
@ until the effect shows, so the counts give the turn. Mailbox: 1 the rounds
@ until a character written to UART3 has left; 2 level 1's ITR with UART1's
@ transmit interrupt raised through level 2; 3 level 1's ITR after the guest
@ cleared source 0, 4 the rounds until UART1's next report handed level 2's
@ output on again.
#include "omap_guest.h"

#define UART1_BASE      0xFFFB0000
#define UART3_BASE      0xFFFB9800
#define UART_IER        0x04
#define UART_MCR        0x10
#define IER_RESET       0x60            /* UUE, NRZE */
#define IER_TIE         0x02
#define MCR_OUT2        0x08
#define I2_UART1        14

    START
    ldr     r11, =MAILBOX + 4
    ldr     r6, =IC1_BASE
    ldr     r7, =IC2_BASE
    ldr     r0, =~(1 << I2_UART1)
    str     r0, [r7, #MIR]
    DELAY   3201

    UART_SEND_COUNT UART3_BASE
    DELAY   2999

    ldr     r5, =UART1_BASE
    mov     r0, #MCR_OUT2
    str     r0, [r5, #UART_MCR]
    mov     r0, #IER_RESET | IER_TIE
    str     r0, [r5, #UART_IER]
    RECORD_LDR r6, ITR
    DELAY   3001
    mvn     r0, #1
    str     r0, [r6, #ITR]
    RECORD_LDR r6, ITR
    COUNT_UNTIL r6, ITR, 1
    DONE

    NO_HANDLERS
