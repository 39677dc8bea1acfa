@ CP15 and MMU snippets. Every exception vector parks, so a test sees which
@ exception was taken from where the guest stops.
    .syntax unified
    .arm
    .section .text.start, "ax"
    .global _start
_start:
    b .                         @ 0x00 reset
    b .                         @ 0x04 undefined instruction
    b .                         @ 0x08 SWI
    b .                         @ 0x0C prefetch abort
    b .                         @ 0x10 data abort
    b .                         @ 0x14
    b .                         @ 0x18 IRQ
    b .                         @ 0x1C FIQ

    .text
read_ids:
    mrc p15, 0, r0, c0, c0, 0
    mrc p15, 0, r1, c0, c0, 1
    b .

@ r0 = value for c1; r1 = c1 read back.
write_ctrl:
    mcr p15, 0, r0, c1, c0, 0
    mrc p15, 0, r1, c1, c0, 0
    b .

@ Turns translation on: r3 = table base, r4 = domains, r0 = control. The
@ step right after the MCR still runs untranslated: r1 and r2 are two loads
@ from r5, the first before and the second after the switch.
mmu_switch:
    mcr p15, 0, r3, c2, c0, 0
    mcr p15, 0, r4, c3, c0, 0
    mcr p15, 0, r0, c1, c0, 0
    ldr r1, [r5]
    ldr r2, [r5]
    b .

@ r5 = an address to load from (faults are taken at 0x10).
load_r5:
    ldr r0, [r5]
    b .

@ Calls the code at r4, replaces its first instruction with r6, calls it
@ again (r9: the cached old code still runs), invalidates the line and calls
@ it a third time (r0).
self_modify:
    mov lr, pc
    mov pc, r4
    mov r8, r0
    str r6, [r4]
    mov lr, pc
    mov pc, r4
    mov r9, r0
    mcr p15, 0, r4, c7, c5, 1
    mov lr, pc
    mov pc, r4
    b .

@ Copied into RAM by the test (fetches below 32 MB would be relocated too):
@ sets the process ID to r1 and loads from r2.
fcse_load:
    mcr p15, 0, r1, c13, c0, 0
    ldr r0, [r2]
    mrc p15, 0, r3, c13, c0, 0
    b .
fcse_load_end:
