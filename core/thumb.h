// Thumb decode: what the Thumb step does with each of the 65536 halfwords,
// worked out once (at compile time, or before main where the compiler's
// constant evaluation is too small) so a step costs one table load.
//
// Almost every Thumb instruction is a compact spelling of an ARM one, so the
// step runs the ARM equivalent through the ARM executor with wasT set (r15
// reads as the Thumb instruction's address + 4, return addresses are + 2).
// What ARM has no equivalent for is executed by the step itself:
//
//   Arm        cpuPrvExecInstr(cpu, op.word, true, privileged, false)
//   ArmPcRel   cpuPrvExecInstr(cpu, op.word, true, privileged, true)
//              (LDR Rd, [PC, #n], ADD Rd, PC, #n and BX/BLX PC: r15 reads
//              rounded down to a multiple of 4)
//   AddHigh    v = Rd + Rm, MovHigh: v = Rm (op.rd, op.rm are r0-r15, r15
//              reads as the address + 4, no flags); Rd = r15 writes v | 1
//              through cpuPrvSetPC, so the state stays Thumb
//   BlPrefix   r14 = regs[15] + op.word      (regs[15] already advanced by 2)
//   BlSuffix   target = r14 + op.word; r14 = regs[15] | 1; regs[15] = target & ~1
//   BlxSuffix  the same with target & ~3, and T cleared (ARM state)
//              The halves are independent: a lone suffix uses whatever r14
//              holds, and the & ~1 keeps an odd r14 (left by an earlier BL)
//              from making the PC odd.
//
// Conditional branches carry their condition in the ARM word; undefined
// encodings are ARM words in the permanently undefined space, carrying the
// Thumb halfword, so the ARM executor reports and enters UND mode for them.
#pragma once

#include <array>
#include <cstdint>

// Arm and ArmPcRel come first, so `kind <= ArmPcRel` selects the ARM executor
// and `kind == ArmPcRel` is its specialPC argument.
enum class ThumbKind : uint8_t { Arm = 0, ArmPcRel = 1, AddHigh, MovHigh, BlPrefix, BlSuffix, BlxSuffix };

struct ThumbOp {
    uint32_t word;  // the ARM word (Arm, ArmPcRel) or the branch addend (Bl*)
    ThumbKind kind;
    uint8_t rd, rm;  // AddHigh, MovHigh only; 0 otherwise
    uint8_t unused;

    bool operator==(const ThumbOp&) const = default;
};

static_assert(sizeof(ThumbOp) == 8, "one table entry is one 8-byte load");

extern const std::array<ThumbOp, 0x10000> thumbOps;
