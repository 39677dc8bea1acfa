@ The start-up and reporting macros that the SoC guest programs share. The
@ program's header defines MAILBOX (word 0: the done marker, then the
@ results), MAILBOX_DONE and STACK_TOP before it includes this.

@ The exception vectors at address 0: reset to `reset`, IRQ and FIQ to the
@ program's handlers, undefined instructions to `und_handler`, the rest hang.
.macro VECTORS
    b       reset
    b       und_handler
    b       .
    b       .
    b       .
    b       .
    b       irq_handler
    b       fiq_handler
.endm

@ Stacks for the IRQ, FIQ and UND modes below STACK_TOP, then back to SVC
@ with both interrupts still masked.
.macro STACKS
    msr     cpsr_c, #0xD2
    ldr     sp, =STACK_TOP
    msr     cpsr_c, #0xD1
    ldr     sp, =STACK_TOP - 0x400
    msr     cpsr_c, #0xDB
    ldr     sp, =STACK_TOP - 0x800
    msr     cpsr_c, #0xD3
    ldr     sp, =STACK_TOP - 0xC00
.endm

@ The program's start at address 0: the vectors, then at `reset` the stacks;
@ the program goes on in SVC mode with both interrupts masked.
.macro START
    .section .text.start, "ax"
    .global _start
_start:
    VECTORS
reset:
    STACKS
.endm

@ Results go to successive mailbox words through r11.
.macro RECORD reg
    str     \reg, [r11], #4
.endm

@ Loads the word (or, with `op` ldrh or ldrb, the halfword or byte) at
@ `base` + `off` into r0 and records it.
.macro RECORD_LDR base, off, op=ldr
    \op     r0, [\base, #\off]
    RECORD  r0
.endm

@ Waits for r4 to reach `count`, then writes the zero-terminated string at
@ `msg` on the host's standard error through the semihosting call and idles.
.macro REPORT_AT_COUNT count, msg
1:  cmp     r4, #\count
    bne     1b
    mov     r0, #4
    adr     r1, \msg
    swi     0x123456
2:  b       2b
.endm

@ Spins for `rounds` rounds of two instructions (r0): 2 rounds + 1 in all.
.macro DELAY rounds
    ldr     r0, =\rounds
1:  subs    r0, r0, #1
    bne     1b
.endm

@ Counts rounds of four instructions in r7 until `bit` of the word (or, with
@ `op` ldrh, the halfword) at `base` + `off` is set (or, with set=0, clear),
@ and records the count.
.macro COUNT_UNTIL base, off, bit, set=1, op=ldr
    mov     r7, #0
1:  add     r7, r7, #1
    \op     r0, [\base, #\off]
    tst     r0, #\bit
    .if \set
    beq     1b
    .else
    bne     1b
    .endif
    RECORD  r7
.endm

@ Writes a character to the 16550-style serial port at `base` (left in r5)
@ and records the rounds until it has left the transmitter (LSR's TEMT).
.macro UART_SEND_COUNT base
    ldr     r5, =\base
    mov     r0, #'x'
    str     r0, [r5]                @ THR
    COUNT_UNTIL r5, 0x14, 0x40      @ LSR, TEMT
.endm

@ Marks the mailbox done and spins.
.macro DONE
    ldr     r0, =MAILBOX
    ldr     r1, =MAILBOX_DONE
    str     r1, [r0]
    b       .
.endm

@ The handlers of a program that takes no exceptions: each one hangs.
.macro NO_HANDLERS
irq_handler:
fiq_handler:
und_handler:
    b       .
.endm
