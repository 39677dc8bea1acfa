@ A guest that lives on the OS timer: an interrupt every 1000 counts, and
@ after the twentieth it says so through the semihosting call, then idles on.
#include "pxa_guest.h"

#define PERIOD 1000
#define REPORT_AT 20

    START
    TIMER0_IRQ PERIOD
    mov     r4, #0
    msr     cpsr_c, #0x53
    REPORT_AT_COUNT REPORT_AT, message

irq_handler:
    stmfd   sp!, {r0, r1}
    ldr     r0, [r5, #OSMR0]
    ldr     r1, =PERIOD
    add     r0, r0, r1
    str     r0, [r5, #OSMR0]
    mov     r0, #1
    str     r0, [r5, #OSSR]
    add     r4, r4, #1
    ldmfd   sp!, {r0, r1}
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .

message:
    .asciz  "20 timer interrupts\n"
    .align  2
    .ltorg
