@ A memory-to-memory chain of three 64-byte descriptors on channel 0, with
@ the end interrupt on the last and the stop interrupt enabled. The handler
@ notes OSCR, DCSR0 and DINT, then clears the channel's status. Mailbox:
@ 1 DCSR0 and 2 DINT in the handler, 3 OSCR there, 4 the bytes that differ
@ between source and target over the chain and four bytes beyond it, 5 DCSR0
@ and 6 ICPR after the handler.
#include "pxa_guest.h"

#define DESC            0xA0000100
#define SRC             0xA0001000
#define DST             0xA0002000
#define BYTES           192
#define RUN             (1 << 31)
#define STOPIRQEN       (1 << 29)
#define ENDINTR         (1 << 2)
@ increment both addresses, 4-byte pieces, 32-byte bursts, 64 bytes
#define CMD             ((1 << 31) | (1 << 30) | (3 << 14) | (3 << 16) | 64)
#define ENDIRQEN        (1 << 21)

    START

    ldr     r0, =SRC
    mov     r1, #0
fill:                               @ the chain's bytes and four more, none 0
    add     r2, r1, #1
    strb    r2, [r0, r1]
    add     r1, r1, #1
    cmp     r1, #BYTES + 4
    blo     fill

    @ descriptors: next, source, target, command
    ldr     r0, =DESC
    add     r1, r0, #16
    ldr     r2, =SRC
    ldr     r3, =DST
    ldr     r4, =CMD
    stmia   r0!, {r1, r2, r3, r4}
    add     r1, r0, #16
    add     r2, r2, #64
    add     r3, r3, #64
    stmia   r0!, {r1, r2, r3, r4}
    mov     r1, #1                  @ stop after this one
    add     r2, r2, #64
    add     r3, r3, #64
    orr     r4, r4, #ENDIRQEN
    stmia   r0!, {r1, r2, r3, r4}

    ldr     r6, =IC_BASE
    mov     r1, #1 << I_DMA
    str     r1, [r6, #ICMR]
    ldr     r10, =TIMR_BASE
    ldr     r5, =DMA_BASE
    mov     r11, #0
    msr     cpsr_c, #0x53
    ldr     r1, =DESC
    str     r1, [r5, #DDADR0]
    ldr     r1, =RUN | STOPIRQEN
    str     r1, [r5, #DCSR0]

wait:
    cmp     r11, #0
    beq     wait

    ldr     r0, =SRC
    ldr     r1, =DST
    mov     r2, #0                  @ differing bytes: only the four beyond
    mov     r3, #0
compare:
    ldrb    r4, [r0, r3]
    ldrb    r7, [r1, r3]
    cmp     r4, r7
    addne   r2, r2, #1
    add     r3, r3, #1
    cmp     r3, #BYTES + 4
    blo     compare
    ldr     r0, =MAILBOX
    str     r2, [r0, #16]
    ldr     r1, [r5, #DCSR0]
    str     r1, [r0, #20]
    ldr     r1, [r6, #ICPR]
    str     r1, [r0, #24]
    DONE

irq_handler:
    ldr     r9, [r10, #OSCR]
    ldr     r8, =MAILBOX
    str     r9, [r8, #12]
    ldr     r9, [r5, #DCSR0]
    str     r9, [r8, #4]
    ldr     r9, [r5, #DINT]
    str     r9, [r8, #8]
    mov     r9, #ENDINTR            @ clear the end status, drop the stop enable
    str     r9, [r5, #DCSR0]
    add     r11, r11, #1
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .
    .ltorg
