@ A timer match that the mask holds back, then steered to FIQ and unmasked
@ (taken at once), then steered back to IRQ for a second match.
@ Mailbox: 1 ICPR and 2 ICFP while masked, 3 exceptions taken while masked,
@ 4 where the FIQ came in, 5 the instruction after the unmasking store,
@ 6 CPSR in the FIQ handler, 7 FIQ count, 8 IRQ count, 9 ICIP in the IRQ
@ handler, 10 ICFP in the IRQ handler.
#include "pxa_guest.h"

    START
    ldr     r5, =TIMR_BASE
    ldr     r6, =IC_BASE
    ldr     r11, =MAILBOX
    mov     r0, #1 << I_TIMR0
    str     r0, [r6, #ICLR]         @ timer 0 to FIQ
    mov     r0, #0
    str     r0, [r6, #ICMR]         @ but masked
    mov     r0, #50
    str     r0, [r5, #OSMR0]
    mov     r0, #1
    str     r0, [r5, #OIER]
    msr     cpsr_c, #0x13           @ SVC, IRQ and FIQ on
1:  ldr     r0, [r5, #OSSR]
    tst     r0, #1
    beq     1b
    ldr     r0, [r6, #ICPR]
    str     r0, [r11, #4]
    ldr     r0, [r6, #ICFP]
    str     r0, [r11, #8]
    ldr     r0, [r11, #28]
    ldr     r1, [r11, #32]
    add     r0, r0, r1
    str     r0, [r11, #12]
    ldr     r0, =unmasked
    str     r0, [r11, #20]
    mov     r0, #1 << I_TIMR0
    str     r0, [r6, #ICMR]         @ unmask: the FIQ comes before the next one
unmasked:
    nop
    mov     r0, #0
    str     r0, [r6, #ICLR]         @ timer 0 back to IRQ
    ldr     r0, [r5, #OSCR]
    add     r0, r0, #5
    str     r0, [r5, #OSMR0]
2:  ldr     r0, [r11, #32]
    cmp     r0, #0
    beq     2b
    DONE

fiq_handler:
    ldr     r8, =MAILBOX
    sub     r9, lr, #4
    str     r9, [r8, #16]
    mrs     r9, cpsr
    str     r9, [r8, #24]
    ldr     r9, =TIMR_BASE
    mov     r10, #1
    str     r10, [r9, #OSSR]
    ldr     r10, [r8, #28]
    add     r10, r10, #1
    str     r10, [r8, #28]
    subs    pc, lr, #4

irq_handler:
    stmfd   sp!, {r0-r2}
    ldr     r0, =MAILBOX
    ldr     r1, [r0, #32]
    add     r1, r1, #1
    str     r1, [r0, #32]
    ldr     r1, =IC_BASE
    ldr     r2, [r1, #ICIP]
    str     r2, [r0, #36]
    ldr     r2, [r1, #ICFP]
    str     r2, [r0, #40]
    ldr     r1, =TIMR_BASE
    mov     r2, #1
    str     r2, [r1, #OSSR]
    ldmfd   sp!, {r0-r2}
    subs    pc, lr, #4

und_handler:
    b       .
    .ltorg
