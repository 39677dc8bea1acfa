@ A program for the null board's NAND image: booted into the SRAM at 0, it
@ shows a 32 x 32 picture, lives on timer interrupts and after the twentieth
@ says so through the semihosting call, then idles on. It never touches the
@ unit tests' test port.
#include "s3c_guest.h"

#define FB              0x30080000
#define SIZE            32
#define REPORT_AT       20

    START
    mov     r10, #0
    ldr     r6, =IC_BASE
    @ The picture: all magenta.
    ldr     r0, =FB
    ldr     r1, =SIZE * SIZE
    ldr     r2, =0xF81F
1:  strh    r2, [r0], #2
    subs    r1, r1, #1
    bne     1b
    LCD_TFT16 SIZE, FB, 3           @ no LCD interrupts

    ldr     r5, =TMR_BASE
    mov     r0, #0
    str     r0, [r5, #TCFG0]
    str     r0, [r5, #TCFG1]
    ldr     r0, =1000
    str     r0, [r5, #TCNTB0]
    mov     r0, #0x0B
    str     r0, [r5, #TCON]
    mvn     r0, #1 << I_TIMER0
    str     r0, [r6, #INTMSK]
    msr     cpsr_c, #0x53
2:  cmp     r10, #REPORT_AT
    bne     2b
    mov     r0, #4
    adr     r1, message
    swi     0x123456
3:  b       3b

irq_handler:
    stmfd   sp!, {r0}
    ACK     I_TIMER0, r0
    add     r10, r10, #1
    ldmfd   sp!, {r0}
    subs    pc, lr, #4

fiq_handler:
    b       .

message:
    .asciz  "20 timer interrupts\n"
    .align  2
    .ltorg
