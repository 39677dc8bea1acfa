// Thumb decode: what the Thumb step does with each of the 65536 halfwords,
// worked out once (at compile time, or before main where the compiler's
// constant evaluation is too small) so a step costs one table load.
//
// Almost every Thumb instruction is a compact spelling of an ARM one, so the
// step runs the ARM equivalent through the ARM executor with wasT set (r15
// reads as the Thumb instruction's address + 4, return addresses are + 2).
// What ARM has no equivalent for is executed by the step itself:
//
//   Arm        the ARM table's handler of op.word (op.armIndex), wasT set
//   ArmPcRel   the same with specialPC (LDR Rd, [PC, #n], ADD Rd, PC, #n
//              and BX/BLX PC: r15 reads rounded down to a multiple of 4)
//   AddHigh    v = Rd + Rm, MovHigh: v = Rm (op.rd(), op.rm() are r0-r15, r15
//              reads as the address + 4, no flags); Rd = r15 writes v | 1
//              through cpuPrvSetPC, so the state stays Thumb
//   BlPrefix   r14 = regs[15] + op.word      (regs[15] already advanced by 2)
//   BlSuffix   target = r14 + op.word; r14 = regs[15] | 1; regs[15] = target & ~1
//   BlxSuffix  the same with target & ~3, and T cleared (ARM state)
//              The halves are independent: a lone suffix uses whatever r14
//              holds, and the & ~1 keeps an odd r14 (left by an earlier BL)
//              from making the PC odd.
//
// Conditional branches (conditions 0 to 13) run as Arm entries too: their
// table entries, after the table's two halves, test the condition of
// op.word first (ARM_TABLE_THUMB_BCC). Undefined
// encodings are ARM words in the permanently undefined space, carrying the
// Thumb halfword, so the ARM executor reports and enters UND mode for them.
#pragma once

#include <array>
#include <cstdint>

// The kinds that run through the ARM executor come first, so that
// `kind <= ArmPcRel` selects it: they run straight from the ARM table
// (`armIndex`); ArmPcRel is the specialPC form.
enum class ThumbKind : uint8_t { Arm = 0, ArmPcRel = 1, AddHigh, MovHigh, BlPrefix, BlSuffix, BlxSuffix };

struct ThumbOp {
    uint32_t word;      // the ARM word (Arm*), or the branch addend (Bl*)
    uint16_t armIndex;  // Arm*: the word's index in the ARM table; else 0
    ThumbKind kind;
    uint8_t regs;       // AddHigh, MovHigh: rd in bits 3-0, rm in bits 7-4; else 0

    constexpr unsigned rd() const { return regs & 0xF; }
    constexpr unsigned rm() const { return regs >> 4; }
    bool operator==(const ThumbOp&) const = default;
};

static_assert(sizeof(ThumbOp) == 8, "one table entry is one 8-byte load");

// The index of an ARM word in the ARM executor's table: bits 27-20, 7-4.
// One multiply gathers them: w + (w << 12) puts bits 7-4 at 19-16, just
// below bits 27-20, and pushes the shifted copy of those past bit 31; no
// two copies overlap, so nothing carries.
constexpr uint16_t armTableIndex(uint32_t word) { return uint16_t(((word & 0x0FF000F0u) * 0x1001u) >> 16); }

// The ARM table's second half starts here: handlers of data processing and
// single transfers that read and write their register fields as held,
// without the tests for r15.
constexpr uint16_t ARM_TABLE_NO_PC = 0x1000;

// Whether the second half may run `word`: Rn and Rd are not r15, nor is Rm
// where data processing reads it as a shifted operand (bits 27-25 clear;
// transfers read Rm as held anyway). Conservative for the other forms, whose
// handlers are the same in both halves.
constexpr bool armWordAvoidsPC(uint32_t word)
{
    const bool rmMatters = !(word & 0x0E000000);
    return ((word >> 16) & 0xF) != 0xF && ((word >> 12) & 0xF) != 0xF && (!rmMatters || (word & 0xF) != 0xF);
}

// After the two halves: the conditional branches of Thumb code, by condition
// (0 to 13), each testing its condition before it branches.
constexpr uint16_t ARM_TABLE_THUMB_BCC = 2 * ARM_TABLE_NO_PC;
constexpr uint16_t ARM_TABLE_SIZE = ARM_TABLE_THUMB_BCC + 14;

// The ARM table index of the handler that runs `word` (its condition
// aside), in the second half where it may be.
constexpr uint16_t armHandlerIndex(uint32_t word)
{
    return armTableIndex(word) | (armWordAvoidsPC(word) ? ARM_TABLE_NO_PC : 0);
}

// An entry run as the ARM word `word`; a condition other than AL makes it a
// conditional branch (the only conditional Thumb instructions).
constexpr ThumbOp thumbArmOp(uint32_t word, bool pcRel)
{
    const unsigned cond = word >> 28;
    if (cond != 0xE)
        return {word, uint16_t(ARM_TABLE_THUMB_BCC + cond), ThumbKind::Arm, 0};
    return {word, armHandlerIndex(word), pcRel ? ThumbKind::ArmPcRel : ThumbKind::Arm, 0};
}

// An entry the Thumb step executes itself.
constexpr ThumbOp thumbDirectOp(ThumbKind kind, uint32_t word, unsigned rd = 0, unsigned rm = 0)
{
    return {word, 0, kind, uint8_t(rd | rm << 4)};
}

extern const std::array<ThumbOp, 0x10000> thumbOps;
