@ Instruction fetch snippets: code that rewrites itself, remaps its own
@ page, changes the FCSE process ID or drops to user mode, with the next
@ fetch coming from where the instruction before it ran. The tests copy
@ most of them into RAM (a snippet runs from its copy's start up to its
@ `_end` label) and read r0.
    .syntax unified
    .arch armv5te
    .arm
    .text

@ Runs the slot (add r0, r0, #1) twice, storing add r0, r0, #16 over it
@ after each pass with `store` (r1: the new word, r6/r7: the new word and
@ the one after the slot, for STRD). r0 ends at 17 when the second pass runs
@ the stored instruction.
    .macro smc name, store:vararg
    .balign 8
    .global \name, \name\()_end
\name:
    adr r2, 2f
    ldr r1, 3f
    mov r6, r1
    ldr r7, 4f
    mov r0, #0
    mov r5, #2
    .balign 8
2:  add r0, r0, #1
4:  \store
    subs r5, r5, #1
    bne 2b
    b .
3:  .word 0xE2800010
    .balign 8
\name\()_end:
    .endm

    smc smc_str, str r1, [r2]
    smc smc_strh, strh r1, [r2]
    smc smc_strb, strb r1, [r2]
    smc smc_stm, stmia r2, {r1}
    smc smc_strd, strd r6, [r2]
    smc smc_swp, swp r3, r1, [r2]

@ Three passes over the slot, storing over it each time and invalidating its
@ cache line after the second: 1 + 16 + 16 = 33 when every fetch reads
@ memory, 1 + 1 + 16 = 18 when a cache line holds the old code until the
@ invalidate.
    .balign 8
    .global smc_icache, smc_icache_end
smc_icache:
    adr r2, 2f
    ldr r1, 3f
    mov r0, #0
    mov r5, #3
2:  add r0, r0, #1
    str r1, [r2]
    cmp r5, #2
    mcreq p15, 0, r2, c7, c5, 1
    subs r5, r5, #1
    bne 2b
    b .
3:  .word 0xE2800010
    .balign 8
smc_icache_end:

@ Stores r1 into the first-level entry at r2 (this code's own section) and
@ flushes the TLB; the copy at the new physical page has mov r0, #2 in the
@ slot. The load and the NOPs let the table's translation settle first, so
@ only the flush changes what the slot's fetch reads.
    .balign 32
    .global remap, remap_slot, remap_end
remap:
    ldr r3, [r2]
    nop
    nop
    str r1, [r2]
    mcr p15, 0, r0, c8, c7, 0
remap_slot:
    mov r0, #1
    b .
    .balign 8
remap_end:

@ Run from ROM below 32 MB: sets the process ID to r1, so the next fetch is
@ relocated (the test puts mov r0, #2 there). In a 1 KB block of its own, so
@ that the ROM serves it from host memory.
    .balign 1024
    .global fcse_fetch, fcse_fetch_slot
fcse_fetch:
    mov r0, #0
    mov r0, #0
    mcr p15, 0, r1, c13, c0, 0
fcse_fetch_slot:
    mov r0, #1
    b .
    .balign 1024

@ Drops to user mode (interrupts masked); the next fetch is a user one.
    .balign 8
    .global to_user, to_user_end
to_user:
    mov r0, #0
    mov r0, #0
    msr cpsr_c, #0xD0
    mov r0, #1
    b .
    .balign 8
to_user_end:

@ Counts in r0 forever; the test rewrites the slot from outside the CPU.
    .balign 8
    .global count, count_end
count:
    mov r0, #0
2:  add r0, r0, #1
    b 2b
    .balign 8
count_end:

@ The Thumb form of `smc`: adds r0, #1 in the slot, adds r0, #16 stored
@ over it; 17 when the second pass runs the new halfword.
    .macro smc_thumb name, store:vararg
    .balign 8
    .thumb
    .global \name, \name\()_end
    .thumb_func
\name:
    movs r0, #0
    movs r5, #2
    adr r2, 2f
    ldr r1, 3f
    b 2f
    .balign 4
2:  adds r0, #1
    \store
    subs r5, #1
    bne 2b
    b .
    .balign 4
3:  .word 0x3010
    .balign 8
\name\()_end:
    .arm
    .endm

    smc_thumb smc_thumb_strh, strh r1, [r2]
    smc_thumb smc_thumb_strb, strb r1, [r2]
