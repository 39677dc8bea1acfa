// The Thumb decode table. Each halfword becomes its ARM equivalent wherever
// one exists; the Thumb forms that reach the high registers or split a long
// branch over two halfwords are left to the Thumb step (see thumb.h).
#include "thumb.h"

namespace {

// ARM register fields.
constexpr uint32_t Rn(uint32_t r) { return r << 16; }
constexpr uint32_t Rd(uint32_t r) { return r << 12; }
constexpr uint32_t Rs(uint32_t r) { return r << 8; }

constexpr uint32_t signExtend(uint32_t v, unsigned bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return ((v & ((sign << 1) - 1)) ^ sign) - sign;
}

// B and B<cond> offsets fill the ARM branch's 24-bit field; with wasT the ARM
// executor counts it in halfwords.
constexpr uint32_t branchOffset(uint32_t imm, unsigned bits) { return signExtend(imm, bits) & 0x00FFFFFF; }

constexpr ThumbOp arm(uint32_t word) { return thumbArmOp(word, false); }
constexpr ThumbOp armPcRel(uint32_t word) { return thumbArmOp(word, true); }
constexpr ThumbOp direct(ThumbKind kind, uint32_t word) { return thumbDirectOp(kind, word); }

// Encodings Thumb leaves unallocated on ARMv5TE. They become words from ARM's
// permanently undefined space (cond AL, bits 27-20 = 0x7F, bits 7-4 = 0xF)
// that still show the Thumb halfword in the undefined-instruction line.
constexpr ThumbOp undefinedThumb(uint32_t t) { return arm(0xE7F000F0 | (t & 0xFF) | (t >> 4) << 8); }

// Format 4, the ALU operations (bits 9-6). Every one sets the flags. Each row
// says which Thumb register lands in ARM's Rn, Rd, Rs and Rm fields: the
// shifts by register become MOVS Rd, Rd, <shift> Rs, NEG is RSBS Rd, Rm, #0
// and MUL is MULS Rd, Rm, Rd.
enum AluSrc : uint8_t { None, TRd, TRm };  // TRd: bits 2-0, TRm: bits 5-3
struct AluRow {
    uint32_t bits;
    AluSrc rn, rd, rs, rm;
};
constexpr AluRow aluOps[16] = {
    {0x00100000, TRd, TRd, None, TRm},  // AND -> ANDS Rd, Rd, Rm
    {0x00300000, TRd, TRd, None, TRm},  // EOR -> EORS Rd, Rd, Rm
    {0x01B00010, None, TRd, TRm, TRd},  // LSL -> MOVS Rd, Rd, LSL Rs
    {0x01B00030, None, TRd, TRm, TRd},  // LSR -> MOVS Rd, Rd, LSR Rs
    {0x01B00050, None, TRd, TRm, TRd},  // ASR -> MOVS Rd, Rd, ASR Rs
    {0x00B00000, TRd, TRd, None, TRm},  // ADC -> ADCS Rd, Rd, Rm
    {0x00D00000, TRd, TRd, None, TRm},  // SBC -> SBCS Rd, Rd, Rm
    {0x01B00070, None, TRd, TRm, TRd},  // ROR -> MOVS Rd, Rd, ROR Rs
    {0x01100000, TRd, None, None, TRm},  // TST -> TST Rd, Rm
    {0x02700000, TRm, TRd, None, None},  // NEG -> RSBS Rd, Rm, #0
    {0x01500000, TRd, None, None, TRm},  // CMP -> CMP Rd, Rm
    {0x01700000, TRd, None, None, TRm},  // CMN -> CMN Rd, Rm
    {0x01900000, TRd, TRd, None, TRm},  // ORR -> ORRS Rd, Rd, Rm
    {0x00100090, TRd, None, TRd, TRm},  // MUL -> MULS Rd, Rm, Rd (ARM MUL's Rd is bits 19-16)
    {0x01D00000, TRd, TRd, None, TRm},  // BIC -> BICS Rd, Rd, Rm
    {0x01F00000, None, TRd, None, TRm},  // MVN -> MVNS Rd, Rm
};

// Format 7 and 8, loads and stores with a register offset (bits 11-9), all
// as pre-indexed ARM transfers with the offset added and no write-back.
constexpr uint32_t regOffsetOps[8] = {
    0x07800000,  // STR
    0x018000B0,  // STRH
    0x07C00000,  // STRB
    0x019000D0,  // LDRSB
    0x07900000,  // LDR
    0x019000B0,  // LDRH
    0x07D00000,  // LDRB
    0x019000F0,  // LDRSH
};

constexpr ThumbOp decodeAlu(uint32_t t)
{
    const AluRow& row = aluOps[(t >> 6) & 0xF];
    const uint32_t sel[3] = {0, t & 7, (t >> 3) & 7};
    return arm(0xE0000000 | row.bits | Rn(sel[row.rn]) | Rd(sel[row.rd]) | Rs(sel[row.rs]) | sel[row.rm]);
}

// 0x4400-0x47FF: ADD, CMP, MOV and BX/BLX reaching all sixteen registers.
constexpr ThumbOp decodeHighReg(uint32_t t)
{
    const uint8_t rd = uint8_t((t >> 4 & 8) | (t & 7));
    const uint8_t rm = uint8_t((t >> 3) & 0xF);
    switch ((t >> 8) & 3) {
    case 0:
        return thumbDirectOp(ThumbKind::AddHigh, 0, rd, rm);
    case 1:
        return arm(0xE1500000 | Rn(rd) | rm);
    case 2:
        return thumbDirectOp(ThumbKind::MovHigh, 0, rd, rm);
    default: {
        // BX and BLX (bit 7) as their ARM forms. The ARM executor reads the
        // target before it writes r14, so BLX r14 returns to the old r14.
        // For Rm = r15 the target is the word-aligned address + 4 in ARM
        // state. Bits 2-0 are ignored, as the hardware ignores them.
        const uint32_t word = 0xE12FFF10 | (t & 0x80) >> 2 | rm;
        return rm == 15 ? armPcRel(word) : arm(word);
    }
    }
}

// 0xB000-0xBFFF: SP adjustment, PUSH, POP and BKPT; the rest is unallocated.
constexpr ThumbOp decodeMisc(uint32_t t)
{
    const uint32_t imm8 = t & 0xFF;
    switch ((t >> 8) & 0xF) {
    case 0x0:  // ADD/SUB SP, #imm7 * 4 (rotate 30 scales by 4), no flags
        return arm(((t & 0x80) ? 0xE24DDF00 : 0xE28DDF00) | (t & 0x7F));
    case 0x4:
    case 0x5:  // PUSH {rlist, LR}: STMDB SP!
        return arm(0xE92D0000 | imm8 | (t & 0x100) << 6);
    case 0xC:
    case 0xD:  // POP {rlist, PC}: LDMIA SP!, loading PC interworks
        return arm(0xE8BD0000 | imm8 | (t & 0x100) << 7);
    case 0xE:
        return arm(0xE1200070 | (imm8 >> 4) << 8 | (imm8 & 0xF));
    default:
        return undefinedThumb(t);
    }
}

constexpr ThumbOp thumbDecode(uint32_t t)
{
    const uint32_t r0 = t & 7;         // bits 2-0
    const uint32_t r3 = (t >> 3) & 7;  // bits 5-3
    const uint32_t r6 = (t >> 6) & 7;  // bits 8-6
    const uint32_t r8 = (t >> 8) & 7;  // bits 10-8
    const uint32_t imm5 = (t >> 6) & 0x1F;
    const uint32_t imm8 = t & 0xFF;
    const uint32_t imm11 = t & 0x7FF;
    const bool bit11 = t & 0x800;  // load, SP-relative, or the second BL half

    switch (t >> 12) {
    case 0x0:
    case 0x1:
        if ((t & 0x1800) != 0x1800)  // LSL, LSR, ASR #imm5; LSR/ASR #0 mean #32 as in ARM
            return arm(0xE1B00000 | imm5 << 7 | ((t >> 11) & 3) << 5 | Rd(r0) | r3);
        // ADDS/SUBS Rd, Rn, Rm or #imm3
        return arm(((t & 0x200) ? 0xE0500000 : 0xE0900000) | ((t & 0x400) ? 0x02000000 : 0) | Rn(r3) | Rd(r0) | r6);
    case 0x2:
    case 0x3:
        switch ((t >> 11) & 3) {
        case 0:
            return arm(0xE3B00000 | Rd(r8) | imm8);  // MOVS Rd, #imm8
        case 1:
            return arm(0xE3500000 | Rn(r8) | imm8);  // CMP Rd, #imm8
        case 2:
            return arm(0xE2900000 | Rn(r8) | Rd(r8) | imm8);  // ADDS Rd, Rd, #imm8
        default:
            return arm(0xE2500000 | Rn(r8) | Rd(r8) | imm8);  // SUBS Rd, Rd, #imm8
        }
    case 0x4:
        if (t < 0x4400)
            return decodeAlu(t);
        if (t < 0x4800)
            return decodeHighReg(t);
        return armPcRel(0xE59F0000 | Rd(r8) | imm8 << 2);  // LDR Rd, [PC, #imm8 * 4]
    case 0x5:
        return arm(0xE0000000 | regOffsetOps[(t >> 9) & 7] | Rn(r3) | Rd(r0) | r6);
    case 0x6:
        return arm((bit11 ? 0xE5900000 : 0xE5800000) | Rn(r3) | Rd(r0) | imm5 << 2);
    case 0x7:
        return arm((bit11 ? 0xE5D00000 : 0xE5C00000) | Rn(r3) | Rd(r0) | imm5);
    case 0x8: {
        const uint32_t off = imm5 << 1;  // split over ARM's two immediate nibbles
        return arm((bit11 ? 0xE1D000B0 : 0xE1C000B0) | Rn(r3) | Rd(r0) | (off >> 4) << 8 | (off & 0xF));
    }
    case 0x9:
        return arm((bit11 ? 0xE59D0000 : 0xE58D0000) | Rd(r8) | imm8 << 2);
    case 0xA:  // ADD Rd, PC or SP, #imm8 * 4 (rotate 30 scales by 4)
        return bit11 ? arm(0xE28D0F00 | Rd(r8) | imm8) : armPcRel(0xE28F0F00 | Rd(r8) | imm8);
    case 0xB:
        return decodeMisc(t);
    case 0xC: {
        // STMIA/LDMIA Rb!: with Rb in the list the base is not written back,
        // so a loaded base keeps its loaded value.
        const bool baseInList = (imm8 >> r8) & 1;
        return arm((bit11 ? 0xE8900000 : 0xE8800000) | (baseInList ? 0 : 0x00200000) | Rn(r8) | imm8);
    }
    case 0xD: {
        const uint32_t cond = (t >> 8) & 0xF;
        if (cond == 0xE)
            return undefinedThumb(t);
        if (cond == 0xF)
            return arm(0xEF000000 | imm8);  // SWI
        return arm(cond << 28 | 0x0A000000 | branchOffset(imm8, 8));
    }
    case 0xE:
        if (bit11)
            return direct(ThumbKind::BlxSuffix, (imm11 << 1) + 2);
        return arm(0xEA000000 | branchOffset(imm11, 11));
    default:
        if (bit11)
            return direct(ThumbKind::BlSuffix, (imm11 << 1) + 2);
        return direct(ThumbKind::BlPrefix, signExtend(imm11, 11) << 12);
    }
}

constexpr std::array<ThumbOp, 0x10000> buildThumbOps()
{
    std::array<ThumbOp, 0x10000> ops{};
    for (uint32_t t = 0; t < ops.size(); t++)
        ops[t] = thumbDecode(t);
    return ops;
}

}  // namespace

// A constant initializer: GCC evaluates it at compile time; compilers whose
// constant-evaluation budget is smaller fill it before main instead.
const std::array<ThumbOp, 0x10000> thumbOps = buildThumbOps();
