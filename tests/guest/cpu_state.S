@ Mode switches, banking and exception entry snippets.
    .syntax unified
    .arm
    .text

@ SYS to USR by MSR; the second MSR runs unprivileged and is ignored.
sys_to_usr:     msr cpsr_c, #0xD0
                msr cpsr_c, #0xD3
                b .

@ Into FIQ mode, overwrite r8-r14 there, and back to SVC.
fiq_clobber:    msr cpsr_c, #0xD1
                mov r8, #0x80
                mov r9, #0x90
                mov r10, #0xA0
                mov r11, #0xB0
                mov r12, #0xC0
                mov r13, #0xD0
                mov r14, #0xE0
                msr cpsr_c, #0xD3
                b .
to_fiq:         msr cpsr_c, #0xD1
                b .

swi_12:         swi 0x12
undef_word:     .word 0xE7F000F0
bkpt_:          bkpt 0x1
ldr_unaligned:  ldr r0, [r1, #2]
ldr_r1:         ldr r0, [r1]

@ Turn the MMU on (r0 = table base, r1 = control value), then jump to r3.
mmu_on_jump:    mcr p15, 0, r0, c2, c0, 0
                mvn r2, #0
                mcr p15, 0, r2, c3, c0, 0      @ every domain manager
                mcr p15, 0, r1, c1, c0, 0
                nop
                bx r3

@ One load from r1, then stop.
load_r1:        ldr r0, [r1]
                b .
