@ DMA channels 0 and 1 copy the counts of MPU timers 2 and 3, started a
@ turn apart at a step per two ticks, at the DMA's next step; one of the two
@ steps on the tick of that turn, which comes after the DMA's. Then the
@ guest records the counts it reads itself.
#include "omap_guest.h"

#define TMR2_BASE       (TMR1_BASE + 0x100)
#define TMR3_BASE       (TMR1_BASE + 0x200)
#define CH0_BASE        DMA_CHS_BASE
#define CH1_BASE        (DMA_CHS_BASE + 0x40)
#define LOAD            0xFFFF

    START
    WDT_OFF
    ldr     r8, =TMR2_BASE
    ldr     r9, =TMR3_BASE
    ldr     r0, =LOAD
    str     r0, [r8, #LOAD_TIM]
    str     r0, [r9, #LOAD_TIM]
    mov     r0, #3                  @ ST and AR
    str     r0, [r8, #CNTL_TIMER]
    str     r0, [r9, #CNTL_TIMER]
    ldr     r5, =CH0_BASE
    DMA_START 2, TMR2_BASE + READ_TIM, MAILBOX + 4, 1, 1, 0, DMA_CCR_EN
    ldr     r5, =CH1_BASE
    DMA_START 2, TMR3_BASE + READ_TIM, MAILBOX + 8, 1, 1, 0, DMA_CCR_EN
    ldr     r11, =MAILBOX + 8
wait:
    ldr     r0, [r11]
    cmp     r0, #0
    beq     wait
    add     r11, r11, #4
    RECORD_LDR r8, READ_TIM
    RECORD_LDR r9, READ_TIM
    DONE

    NO_HANDLERS
    .ltorg
