@ The 32 kHz timer loaded with 2 and started with its interrupt: its expiry
@ on the third tick (every 4096 turns) is a level-2 source and reaches the
@ CPU through level-1 source 0. The handler records level 1's SIR_IRQ, level
@ 2's SIR_IRQ (the acknowledge), then both levels' ITR and level 1's SIR_IRQ
@ once more.
#include "omap_guest.h"

    START
    UNMASK_ONLY I_LEVEL_2, I2_TIMER32K
    ldr     r5, =TMR32K_BASE
    mov     r0, #2
    str     r0, [r5, #TMR32K_TVR]
    msr     cpsr_c, #0x53
    mov     r0, #0x05               @ start, interrupt, no auto-reload
    str     r0, [r5, #TMR32K_CR]
1:  b       1b

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r7, SIR_IRQ
    RECORD_LDR r6, ITR
    RECORD_LDR r7, ITR
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r5, TMR32K_CR
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
