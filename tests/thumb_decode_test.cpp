// The Thumb decode table against the Thumb instruction set as the ARM
// Architecture Reference Manual lays it out: one encoding pattern per
// instruction, each with the ARM instruction the manual gives as its
// equivalent, built here from the ARM encoding fields.
#include "guest.h"
#include "thumb.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// ---- ARM encodings, field by field ----

constexpr uint32_t AL = 0xE;
// The order is the encoding: each enumerator's position is the opcode that dataProc places in bits
// 24-21, so inserting or reordering names would change every expected word. MOV, for example, is
// 13 and contributes 0xD << 21.
enum DpOp : uint32_t { AND, EOR, SUB, RSB, ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN };
// The values 0 to 3 go straight into bits 6-5 of the shifter operand, so this order is fixed too.
enum ShiftType : uint32_t { LSL, LSR, ASR, ROR };

// Operand 2 of a data-processing instruction. The flag travels with the bits because dataProc must
// put it in bit 25, where it decides how bits 11-0 are read.
struct ShifterOperand {
    bool imm;
    uint32_t bits;  // bits 11-0
};
// The rotation field holds half the rotation, so rotateRight has to be even and at most 30, and
// imm8 has to fit in eight bits. A word count of 2 rotated right by 30 gives 15 << 8 | 2 = 0xF02,
// which the processor reads as 2 * 4 = 8.
ShifterOperand rotatedImm(uint32_t imm8, uint32_t rotateRight) { return {true, rotateRight / 2 << 8 | imm8}; }
ShifterOperand shiftByImm(uint32_t rm, ShiftType type, uint32_t amount)
{
    // The mask turns an amount of 32 into 0 and keeps it from spilling into bit 12. LSR #32 of r1
    // becomes 0 << 7 | 1 << 5 | 1 = 0x21. LSL by 32 has no such encoding and would come out as LSL
    // #0.
    return {false, (amount & 31) << 7 | type << 5 | rm};  // LSR/ASR #32 are encoded as #0
}
ShifterOperand reg(uint32_t rm) { return shiftByImm(rm, LSL, 0); }
// Bit 4 marks the amount as coming from a register, and bit 7 stays clear because rs starts at bit
// 8. LSL of r0 by r1 gives 1 << 8 | 1 << 4 = 0x110.
ShifterOperand shiftByReg(uint32_t rm, ShiftType type, uint32_t rs) { return {false, rs << 8 | type << 5 | 1 << 4 | rm}; }

// Fields are joined without masking, so a register above 15 or an oversized operand would corrupt
// its neighbour. RSBS r0, r1, #0 is built as 0xE0000000 + 0x02000000 (immediate) + 3 << 21 + 1 <<
// 20 + 1 << 16 = 0xE2710000. Comparisons pass rd as 0, and moves pass rn as 0.
uint32_t dataProc(DpOp op, bool s, uint32_t rn, uint32_t rd, ShifterOperand o, uint32_t cond = AL)
{
    return cond << 28 | uint32_t(o.imm) << 25 | op << 21 | uint32_t(s) << 20 | rn << 16 | rd << 12 | o.bits;
}
// The multiply layout differs from dataProc: rd sits in bits 19-16, where rn would be, and 0x9 in
// bits 7-4 marks the multiply. The MUL row passes the Thumb destination as rs and the other
// register as rm, so MUL r0, r1 gives 0xE0100091.
uint32_t muls(uint32_t rd, uint32_t rm, uint32_t rs) { return AL << 28 | 1 << 20 | rd << 16 | rs << 8 | 0x9 << 4 | rm; }

// Word and byte transfers, pre-indexed, offset added, no write-back.
uint32_t wordByteImm(bool load, bool byte, uint32_t rn, uint32_t rd, uint32_t off12)
{
    // Bit 24 selects pre-indexing, bit 23 adds the offset, and leaving bit 21 clear means no
    // write-back. The offset is not masked and must stay below 4096; the largest the table passes
    // is 255 * 4 = 1020.
    return AL << 28 | 1 << 26 | 1 << 24 | 1 << 23 | uint32_t(byte) << 22 | uint32_t(load) << 20 | rn << 16 | rd << 12 |
           off12;
}
uint32_t wordByteReg(bool load, bool byte, uint32_t rn, uint32_t rd, uint32_t rm)
{
    // The register number takes the low four bits of the offset field, and the zeros above it mean
    // LSL #0. Bit 25 selects the register form here, the reverse of data processing, where a set
    // bit 25 means an immediate.
    return wordByteImm(load, byte, rn, rd, rm) | 1 << 25;
}
// Halfword and signed transfers; sh: 1 halfword, 2 signed byte, 3 signed halfword.
uint32_t halfImm(bool load, uint32_t sh, uint32_t rn, uint32_t rd, uint32_t off8)
{
    // The offset is split around the fixed bits 7 and 4: the high nibble goes to bits 11-8 and the
    // low nibble to bits 3-0. The largest Thumb offset, 31 * 2 = 0x3E, is stored as 3 and 0xE. Bit
    // 22 selects this immediate form.
    return AL << 28 | 1 << 24 | 1 << 23 | 1 << 22 | uint32_t(load) << 20 | rn << 16 | rd << 12 | (off8 >> 4) << 8 |
           1 << 7 | sh << 5 | 1 << 4 | (off8 & 0xF);
}
uint32_t halfReg(bool load, uint32_t sh, uint32_t rn, uint32_t rd, uint32_t rm)
{
    // With bit 22 clear the low nibble is a register number instead of half an offset, and bits
    // 11-8 stay zero.
    return AL << 28 | 1 << 24 | 1 << 23 | uint32_t(load) << 20 | rn << 16 | rd << 12 | 1 << 7 | sh << 5 | 1 << 4 | rm;
}
uint32_t block(bool load, bool before, bool up, bool writeBack, uint32_t rn, uint32_t list)
{
    // Bit n of the list stands for register n. PUSH uses before without up, a full descending
    // stack, and POP is its mirror with after and up. POP {PC} sets list bit 15 and gives
    // 0xE8BD8000.
    return AL << 28 | 0x4 << 25 | uint32_t(before) << 24 | uint32_t(up) << 23 | uint32_t(writeBack) << 21 |
           uint32_t(load) << 20 | rn << 16 | list;
}
// The mask keeps the sign bits of a negative offset out of the opcode and condition. Offset -2
// becomes 0xFFFFFE, so with condition 0 the word is 0x0AFFFFFE.
uint32_t branch(uint32_t cond, int32_t offset) { return cond << 28 | 0x5 << 25 | (uint32_t(offset) & 0xFFFFFF); }
// The link flag, bit 5, is the one difference between BX and BLX: r14 gives 0xE12FFF1E without it
// and 0xE12FFF3E with it.
uint32_t bxReg(bool link, uint32_t rm) { return AL << 28 | 0x12FFF1 << 4 | uint32_t(link) << 5 | rm; }
uint32_t swi(uint32_t comment) { return AL << 28 | 0xF << 24 | comment; }
// The immediate is split around the fixed 0x7 in bits 7-4, with its low nibble at the bottom. 0xAB
// is stored as 0xA at bit 8 and 0xB at bit 0, giving 0xE1200A7B.
uint32_t bkpt(uint32_t imm16) { return AL << 28 | 0x12 << 20 | (imm16 >> 4) << 8 | 0x7 << 4 | (imm16 & 0xF); }
// UDF #imm16, from ARM's permanently undefined space.
uint32_t udf(uint32_t imm16) { return AL << 28 | 0x7F << 20 | (imm16 >> 4) << 8 | 0xF << 4 | (imm16 & 0xF); }

// Moves the field's top bit to bit 31, then shifts back arithmetically so that bit is copied
// downwards. Anything above the field is dropped on the way. sext(0xFE, 8) is -2. The width must
// be 1 to 32, since a width of 0 would shift by 32.
int32_t sext(uint32_t v, unsigned bits) { return int32_t(v << (32 - bits)) >> (32 - bits); }

// For instructions that use their registers as held. CMP with r15 belongs here as well, because it
// reads the PC unaligned.
ThumbOp arm(uint32_t w) { return thumbArmOp(w, false); }
// Carries the same kind of ARM word as arm(), but flags that r15 must be read word-aligned. The
// word alone cannot say so: a Thumb instruction may sit at an address that is 2 modulo 4.
ThumbOp armPcRel(uint32_t w) { return thumbArmOp(w, true); }
// For forms that have no single ARM equivalent. The high-register ADD and MOV leave the word 0 and
// use rd and rm; the BL and BLX halves put their offset in the word and leave the registers 0.
ThumbOp direct(ThumbKind k, uint32_t w, uint8_t rd = 0, uint8_t rm = 0) { return thumbDirectOp(k, w, rd, rm); }

// ---- Thumb encoding patterns ----

// Sixteen characters, bit 15 first: '0' and '1' are fixed bits, a letter
// names a field (its bits in order), 'x' is ignored.
class Fields {
public:
    // The pattern must have at least sixteen characters, since the lookup reads that many without
    // checking for the end.
    Fields(const char* pattern, uint32_t t) : pattern_(pattern), t_(t) {}
    // Collects the bits under one letter, most significant first, even if they are not adjacent. A
    // letter the pattern lacks yields 0 without an error, so a mistyped name in a row shows up
    // only as a wrong expected value. For 0x44F7 against "01000100HJmmmddd", H and J are 1, m is 6
    // and d is 7.
    uint32_t operator[](char name) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 16; i++)
            if (pattern_[i] == name)
                v = v << 1 | ((t_ >> (15 - i)) & 1);
        return v;
    }
    // The undefined rows need the whole halfword, because it becomes the immediate of the UDF
    // word.
    uint32_t halfword() const { return t_; }

private:
    // Borrowed, not copied, so the string must outlive this object. The rows use string literals,
    // which do.
    const char* pattern_;
    uint32_t t_;
};

// One row of the reference table. The two function pointers are filled by lambdas without
// captures, so a row can depend on nothing but the fields it is given.
struct Encoding {
    const char* name;
    const char* pattern;
    ThumbOp (*expect)(const Fields& f);
    bool (*applies)(const Fields& f) = nullptr;  // further condition on the fields
};

// Letters and 'x' accept either bit, so only '0' and '1' can reject here. The extra condition runs
// after the fixed bits agree. 0xDE00 fits the bits of "1101cccciiiiiiii", but its condition 0xE
// fails c < 0xE, which leaves it to the undefined row.
bool matches(const Encoding& e, uint32_t t)
{
    for (int i = 0; i < 16; i++) {
        const char c = e.pattern[i];
        const uint32_t bit = (t >> (15 - i)) & 1;
        if ((c == '0' && bit) || (c == '1' && !bit))
            return false;
    }
    // A row without a condition is decided by its fixed bits alone.
    return !e.applies || e.applies(Fields(e.pattern, t));
}

// Rebuilds a four-bit register number whose top bit is stored apart from the rest: H = 1 with a
// low part of 6 is r14.
uint32_t h(const Fields& f, char hi, char lo) { return f[hi] << 3 | f[lo]; }  // H bit : low register

// Row order carries no meaning, since the exhaustive test demands exactly one match per halfword.
// A new row must therefore be disjoint from the others, through its fixed bits or its condition.
// Two-operand Thumb forms pass the same field as both source and destination.
const Encoding thumbSet[] = {
    // Shift by immediate: LSL #0 is a plain MOVS, LSR/ASR #0 mean #32.
    {"LSL(1)", "00000iiiiimmmddd", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByImm(f['m'], LSL, f['i']))); }},
    {"LSR(1)", "00001iiiiimmmddd",
     [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByImm(f['m'], LSR, f['i'] ? f['i'] : 32))); }},
    {"ASR(1)", "00010iiiiimmmddd",
     [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByImm(f['m'], ASR, f['i'] ? f['i'] : 32))); }},
    {"ADD(3)", "0001100mmmnnnddd", [](const Fields& f) { return arm(dataProc(ADD, 1, f['n'], f['d'], reg(f['m']))); }},
    {"SUB(3)", "0001101mmmnnnddd", [](const Fields& f) { return arm(dataProc(SUB, 1, f['n'], f['d'], reg(f['m']))); }},
    {"ADD(1)", "0001110iiinnnddd", [](const Fields& f) { return arm(dataProc(ADD, 1, f['n'], f['d'], rotatedImm(f['i'], 0))); }},
    {"SUB(1)", "0001111iiinnnddd", [](const Fields& f) { return arm(dataProc(SUB, 1, f['n'], f['d'], rotatedImm(f['i'], 0))); }},
    {"MOV(1)", "00100dddiiiiiiii", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], rotatedImm(f['i'], 0))); }},
    {"CMP(1)", "00101nnniiiiiiii", [](const Fields& f) { return arm(dataProc(CMP, 1, f['n'], 0, rotatedImm(f['i'], 0))); }},
    {"ADD(2)", "00110dddiiiiiiii", [](const Fields& f) { return arm(dataProc(ADD, 1, f['d'], f['d'], rotatedImm(f['i'], 0))); }},
    {"SUB(2)", "00111dddiiiiiiii", [](const Fields& f) { return arm(dataProc(SUB, 1, f['d'], f['d'], rotatedImm(f['i'], 0))); }},

    // Data-processing register forms; every one sets the flags.
    {"AND", "0100000000mmmddd", [](const Fields& f) { return arm(dataProc(AND, 1, f['d'], f['d'], reg(f['m']))); }},
    {"EOR", "0100000001mmmddd", [](const Fields& f) { return arm(dataProc(EOR, 1, f['d'], f['d'], reg(f['m']))); }},
    {"LSL(2)", "0100000010sssddd", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByReg(f['d'], LSL, f['s']))); }},
    {"LSR(2)", "0100000011sssddd", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByReg(f['d'], LSR, f['s']))); }},
    {"ASR(2)", "0100000100sssddd", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByReg(f['d'], ASR, f['s']))); }},
    {"ADC", "0100000101mmmddd", [](const Fields& f) { return arm(dataProc(ADC, 1, f['d'], f['d'], reg(f['m']))); }},
    {"SBC", "0100000110mmmddd", [](const Fields& f) { return arm(dataProc(SBC, 1, f['d'], f['d'], reg(f['m']))); }},
    {"ROR", "0100000111sssddd", [](const Fields& f) { return arm(dataProc(MOV, 1, 0, f['d'], shiftByReg(f['d'], ROR, f['s']))); }},
    {"TST", "0100001000mmmnnn", [](const Fields& f) { return arm(dataProc(TST, 1, f['n'], 0, reg(f['m']))); }},
    {"NEG", "0100001001mmmddd", [](const Fields& f) { return arm(dataProc(RSB, 1, f['m'], f['d'], rotatedImm(0, 0))); }},
    {"CMP(2)", "0100001010mmmnnn", [](const Fields& f) { return arm(dataProc(CMP, 1, f['n'], 0, reg(f['m']))); }},
    {"CMN", "0100001011mmmnnn", [](const Fields& f) { return arm(dataProc(CMN, 1, f['n'], 0, reg(f['m']))); }},
    {"ORR", "0100001100mmmddd", [](const Fields& f) { return arm(dataProc(ORR, 1, f['d'], f['d'], reg(f['m']))); }},
    {"MUL", "0100001101mmmddd", [](const Fields& f) { return arm(muls(f['d'], f['m'], f['d'])); }},
    {"BIC", "0100001110mmmddd", [](const Fields& f) { return arm(dataProc(BIC, 1, f['d'], f['d'], reg(f['m']))); }},
    {"MVN", "0100001111mmmddd", [](const Fields& f) { return arm(dataProc(MVN, 1, 0, f['d'], reg(f['m']))); }},

    // Special data processing and branch/exchange, on all sixteen registers.
    // ADD and MOV keep the Thumb state when they write r15, which no ARM
    // instruction does, so the step runs them itself.
    {"ADD(4)", "01000100HJmmmddd",
     [](const Fields& f) { return direct(ThumbKind::AddHigh, 0, uint8_t(h(f, 'H', 'd')), uint8_t(h(f, 'J', 'm'))); }},
    {"CMP(3)", "01000101HJmmmnnn", [](const Fields& f) { return arm(dataProc(CMP, 1, h(f, 'H', 'n'), 0, reg(h(f, 'J', 'm')))); }},
    {"MOV(3)", "01000110HJmmmddd",
     [](const Fields& f) { return direct(ThumbKind::MovHigh, 0, uint8_t(h(f, 'H', 'd')), uint8_t(h(f, 'J', 'm'))); }},
    // BX PC and BLX PC read r15 word-aligned; the low three bits are ignored.
    {"BX", "010001110Jmmmxxx",
     [](const Fields& f) {
         // 0x4778 has J = 1 and m = 7, so rm is 15 and takes the aligned read. Other registers
         // must not, because bit 0 of their value selects the state to enter.
         const uint32_t rm = h(f, 'J', 'm');
         return rm == 15 ? armPcRel(bxReg(false, rm)) : arm(bxReg(false, rm));
     }},
    {"BLX(2)", "010001111Jmmmxxx",
     [](const Fields& f) {
         // The same choice as for BX, with the link bit set in the ARM word.
         const uint32_t rm = h(f, 'J', 'm');
         return rm == 15 ? armPcRel(bxReg(true, rm)) : arm(bxReg(true, rm));
     }},

    {"LDR(3)", "01001dddiiiiiiii", [](const Fields& f) { return armPcRel(wordByteImm(true, false, 15, f['d'], f['i'] * 4)); }},

    // Load/store with a register offset.
    {"STR(2)", "0101000mmmnnnddd", [](const Fields& f) { return arm(wordByteReg(false, false, f['n'], f['d'], f['m'])); }},
    {"STRH(2)", "0101001mmmnnnddd", [](const Fields& f) { return arm(halfReg(false, 1, f['n'], f['d'], f['m'])); }},
    {"STRB(2)", "0101010mmmnnnddd", [](const Fields& f) { return arm(wordByteReg(false, true, f['n'], f['d'], f['m'])); }},
    {"LDRSB", "0101011mmmnnnddd", [](const Fields& f) { return arm(halfReg(true, 2, f['n'], f['d'], f['m'])); }},
    {"LDR(2)", "0101100mmmnnnddd", [](const Fields& f) { return arm(wordByteReg(true, false, f['n'], f['d'], f['m'])); }},
    {"LDRH(2)", "0101101mmmnnnddd", [](const Fields& f) { return arm(halfReg(true, 1, f['n'], f['d'], f['m'])); }},
    {"LDRB(2)", "0101110mmmnnnddd", [](const Fields& f) { return arm(wordByteReg(true, true, f['n'], f['d'], f['m'])); }},
    {"LDRSH", "0101111mmmnnnddd", [](const Fields& f) { return arm(halfReg(true, 3, f['n'], f['d'], f['m'])); }},

    // Load/store with an immediate offset scaled by the access size.
    {"STR(1)", "01100iiiiinnnddd", [](const Fields& f) { return arm(wordByteImm(false, false, f['n'], f['d'], f['i'] * 4)); }},
    {"LDR(1)", "01101iiiiinnnddd", [](const Fields& f) { return arm(wordByteImm(true, false, f['n'], f['d'], f['i'] * 4)); }},
    {"STRB(1)", "01110iiiiinnnddd", [](const Fields& f) { return arm(wordByteImm(false, true, f['n'], f['d'], f['i'])); }},
    {"LDRB(1)", "01111iiiiinnnddd", [](const Fields& f) { return arm(wordByteImm(true, true, f['n'], f['d'], f['i'])); }},
    {"STRH(1)", "10000iiiiinnnddd", [](const Fields& f) { return arm(halfImm(false, 1, f['n'], f['d'], f['i'] * 2)); }},
    {"LDRH(1)", "10001iiiiinnnddd", [](const Fields& f) { return arm(halfImm(true, 1, f['n'], f['d'], f['i'] * 2)); }},
    {"STR(3)", "10010dddiiiiiiii", [](const Fields& f) { return arm(wordByteImm(false, false, 13, f['d'], f['i'] * 4)); }},
    {"LDR(4)", "10011dddiiiiiiii", [](const Fields& f) { return arm(wordByteImm(true, false, 13, f['d'], f['i'] * 4)); }},

    // Address generation and SP adjustment: word counts as ARM immediates
    // rotated right by 30; no flags.
    {"ADD(5)", "10100dddiiiiiiii", [](const Fields& f) { return armPcRel(dataProc(ADD, 0, 15, f['d'], rotatedImm(f['i'], 30))); }},
    {"ADD(6)", "10101dddiiiiiiii", [](const Fields& f) { return arm(dataProc(ADD, 0, 13, f['d'], rotatedImm(f['i'], 30))); }},
    {"ADD(7)", "101100000iiiiiii", [](const Fields& f) { return arm(dataProc(ADD, 0, 13, 13, rotatedImm(f['i'], 30))); }},
    {"SUB(4)", "101100001iiiiiii", [](const Fields& f) { return arm(dataProc(SUB, 0, 13, 13, rotatedImm(f['i'], 30))); }},

    {"PUSH", "1011010Rllllllll", [](const Fields& f) { return arm(block(false, true, false, true, 13, f['l'] | f['R'] << 14)); }},
    {"POP", "1011110Rllllllll", [](const Fields& f) { return arm(block(true, false, true, true, 13, f['l'] | f['R'] << 15)); }},
    {"BKPT", "10111110iiiiiiii", [](const Fields& f) { return arm(bkpt(f['i'])); }},
    // Unallocated on ARMv5TE (later architectures put CBZ, extends, REV, CPS
    // and the hints here).
    {"unallocated B1", "10110001xxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},
    {"unallocated B2-B3", "1011001xxxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},
    {"unallocated B6-B7", "1011011xxxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},
    {"unallocated B8-BB", "101110xxxxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},
    {"unallocated BF", "10111111xxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},

    // The architecture writes the base back after STMIA always and after
    // LDMIA unless it is in the list; this core skips the write-back
    // whenever the base is in the list, for both.
    {"STMIA", "11000nnnllllllll",
     [](const Fields& f) { return arm(block(false, false, true, !((f['l'] >> f['n']) & 1), f['n'], f['l'])); }},
    {"LDMIA", "11001nnnllllllll",
     [](const Fields& f) { return arm(block(true, false, true, !((f['l'] >> f['n']) & 1), f['n'], f['l'])); }},

    // B<cond>: an ARM branch whose offset the executor counts in halfwords.
    {"B(1)", "1101cccciiiiiiii", [](const Fields& f) { return arm(branch(f['c'], sext(f['i'], 8))); },
     [](const Fields& f) { return f['c'] < 0xE; }},
    {"UNDEFINED (B<cond> with AL)", "11011110xxxxxxxx", [](const Fields& f) { return arm(udf(f.halfword())); }},
    {"SWI", "11011111iiiiiiii", [](const Fields& f) { return arm(swi(f['i'])); }},
    {"B(2)", "11100iiiiiiiiiii", [](const Fields& f) { return arm(branch(AL, sext(f['i'], 11))); }},

    // BL/BLX pairs: the prefix puts its address + 2 plus the high offset in
    // r14, each suffix adds the low offset plus the 2 the prefix left out.
    {"BLX(1) suffix", "11101iiiiiiiiiii", [](const Fields& f) { return direct(ThumbKind::BlxSuffix, f['i'] * 2 + 2); }},
    {"BL prefix", "11110iiiiiiiiiii", [](const Fields& f) { return direct(ThumbKind::BlPrefix, uint32_t(sext(f['i'], 11)) << 12); }},
    {"BL suffix", "11111iiiiiiiiiii", [](const Fields& f) { return direct(ThumbKind::BlSuffix, f['i'] * 2 + 2); }},
};

std::string describe(const ThumbOp& op)
{
    char buf[64];
    // The kind is cast to int so that it can pass through the variable arguments, and snprintf
    // cuts the text at the buffer size instead of overrunning it.
    snprintf(buf, sizeof buf, "{0x%08x, index 0x%03x, kind %d, rd %u, rm %u}", op.word, op.armIndex, int(op.kind), op.rd(),
             op.rm());
    return buf;
}

// Covers the whole 16-bit space, so it checks two things at once: that the patterns divide it
// without gaps or overlaps, and that the decode table agrees with the matching row everywhere.
TEST(ThumbDecode, EveryHalfwordMatchesTheInstructionSet)
{
    unsigned mismatches = 0;
    // The counter is wider than a halfword on purpose: a uint16_t would wrap to 0 before reaching
    // 0x10000 and the loop would not end.
    for (uint32_t t = 0; t < 0x10000; t++) {
        const Encoding* found = nullptr;
        for (const Encoding& e : thumbSet) {
            if (!matches(e, t))
                continue;
            // The search goes on after a first match so that an overlap is noticed. It ends the
            // test at once, since with two candidates there is no single expected value.
            ASSERT_EQ(found, nullptr) << std::hex << t << " is both " << found->name << " and " << e.name;
            found = &e;
        }
        ASSERT_NE(found, nullptr) << "no encoding for " << std::hex << t;
        const ThumbOp want = found->expect(Fields(found->pattern, t));
        // The counter advances only on a difference, because && skips its right side otherwise.
        // The first 20 mismatches are printed in full and later ones are merely counted, which
        // keeps one systematic error from flooding the log.
        if (!(thumbOps[t] == want) && ++mismatches <= 20)
            ADD_FAILURE() << found->name << " 0x" << std::hex << t << ": table " << describe(thumbOps[t]) << ", want "
                          << describe(want);
    }
    // Reports the full total, including the mismatches that were not printed.
    EXPECT_EQ(mismatches, 0u);
}

// Fixed words for the forms where a slip is easy and silent.
TEST(ThumbDecode, ArmWordsOfTheTrickyForms)
{
    // The expected words are written out as literals instead of going through the field builders,
    // so a mistake in a builder cannot hide here. For 0xE400 the 11-bit field 0x400 is -1024,
    // which is 0xFFFC00 in 24 bits and gives 0xEAFFFC00.
    const struct {
        uint16_t t;
        ThumbOp op;
        const char* what;
    } cases[] = {
        {0x0808, arm(0xE1B00021), "LSRS r0, r1, #0 is LSR #32"},
        {0x1008, arm(0xE1B00041), "ASRS r0, r1, #0 is ASR #32"},
        {0x4248, arm(0xE2710000), "NEG r0, r1 is RSBS r0, r1, #0"},
        {0x4348, arm(0xE0100091), "MUL r0, r1 is MULS r0, r1, r0"},
        {0x4088, arm(0xE1B00110), "LSL r0, r1 shifts r0 by r1"},
        {0x4801, armPcRel(0xE59F0004), "LDR r0, [PC, #4]"},
        {0xA002, armPcRel(0xE28F0F02), "ADD r0, PC, #8"},
        {0xA802, arm(0xE28D0F02), "ADD r0, SP, #8 reads SP as held"},
        {0x4778, armPcRel(0xE12FFF1F), "BX PC goes to ARM at the aligned address + 4"},
        {0x47F0, arm(0xE12FFF3E), "BLX r14 branches to the old r14"},
        {0x457F, arm(0xE157000F), "CMP r7, PC reads PC unaligned"},
        {0x468F, direct(ThumbKind::MovHigh, 0, 15, 1), "MOV PC, r1 stays Thumb"},
        {0x44F7, direct(ThumbKind::AddHigh, 0, 15, 14), "ADD PC, r14 stays Thumb"},
        {0xBD00, arm(0xE8BD8000), "POP {PC} interworks"},
        {0xC803, arm(0xE8900003), "LDMIA r0!, {r0, r1} leaves the loaded base"},
        {0xC806, arm(0xE8B00006), "LDMIA r0!, {r1, r2} writes back"},
        {0xC000, arm(0xE8A00000), "STMIA r0!, {} writes back, stores nothing"},
        {0xD0FE, arm(0x0AFFFFFE), "BEQ to itself"},
        {0xDD7F, arm(0xDA00007F), "BLE forward, condition carried"},
        {0xE400, arm(0xEAFFFC00), "B at the farthest back"},
        {0xDFAB, arm(0xEF0000AB), "SWI 0xAB, the semihosting call"},
        {0xBEAB, arm(0xE1200A7B), "BKPT 0xAB"},
        {0xDE00, arm(0xE7FDE0F0), "B<cond> with AL is undefined"},
        {0xB100, arm(0xE7FB10F0), "first unallocated miscellaneous encoding"},
        {0xBFFF, arm(0xE7FBFFFF), "last unallocated miscellaneous encoding"},
        {0xF7FF, direct(ThumbKind::BlPrefix, 0xFFFFF000), "BL prefix, offset -1 << 12"},
        {0xFFFF, direct(ThumbKind::BlSuffix, 0x1000), "BL suffix, largest low offset"},
    };
    // EXPECT lets the remaining cases run after a failure, so one run lists each form that is
    // wrong.
    for (const auto& c : cases)
        EXPECT_EQ(thumbOps[c.t], c.op) << c.what << ": table " << describe(thumbOps[c.t]);
}

// The pair's arithmetic as the Thumb step applies it (thumb.h) reaches the
// architecture's target a + 4 + (high << 12) + low * 2 for every high offset.
TEST(ThumbDecode, LongBranchPairsReachTheArchitecturalTarget)
{
    // Includes addresses that are 2 modulo 4, where BLX has to round its target down, and
    // addresses at both ends of memory, where the unsigned sums wrap modulo 2^32.
    const uint32_t addrs[] = {0x1000, 0x1002, 0x00000000, 0xFFFFF000, 0xA0123456};
    // The ends of the 11-bit range, small values of both parities, and a value in the middle; the
    // high offset is the one tried in full.
    const uint32_t lows[] = {0, 1, 2, 0x3FF, 0x7FF};
    for (uint32_t a : addrs) {
        for (uint32_t hi = 0; hi < 0x800; hi++) {
            for (uint32_t lo : lows) {
                const ThumbOp prefix = thumbOps[0xF000 | hi];
                const ThumbOp bl = thumbOps[0xF800 | lo];
                const ThumbOp blx = thumbOps[0xE800 | lo];
                // The kinds are checked first because the word is an offset to add only for these
                // three; for an ARM kind it would be an instruction.
                ASSERT_EQ(prefix.kind, ThumbKind::BlPrefix);
                ASSERT_EQ(bl.kind, ThumbKind::BlSuffix);
                ASSERT_EQ(blx.kind, ThumbKind::BlxSuffix);
                const uint32_t r14 = (a + 2) + prefix.word;  // regs[15] after fetching the prefix
                // With a = 0x1000 and both halves 0x7FF, r14 is 0x1002 - 0x1000 = 2 and the suffix
                // adds 0x7FF * 2 + 2 = 0x1000, giving 0x1002. The formula agrees: 0x1004 - 0x1000
                // + 0xFFE = 0x1002.
                const uint32_t target = a + 4 + (uint32_t(sext(hi, 11)) << 12) + lo * 2;
                ASSERT_EQ((r14 + bl.word) & ~1u, target) << std::hex << a << " " << hi << " " << lo;
                // BLX enters ARM state, so its target is word-aligned. From 0x1002 with both
                // offsets 0 the sum is 0x1006 and the branch goes to 0x1004.
                ASSERT_EQ((r14 + blx.word) & ~3u, target & ~3u) << std::hex << a << " " << hi << " " << lo;
            }
        }
    }
    // 0xF000, 0xF800 at 0x1000: to 0x1004, r14 = 0x1005 (set by the step).
    EXPECT_EQ(0x1002 + thumbOps[0xF000].word + thumbOps[0xF800].word, 0x1004u);
}

// An outside peer: the cross assembler encodes each Thumb instruction and its
// ARM equivalent (tests/guest/thumb_pairs.S).
TEST(ThumbDecode, AgreesWithTheAssembler)
{
    // The image is a run of 8-byte records: the Thumb halfword at offset 0 and the ARM word at
    // offset 4. Bytes 2 and 3 are not read.
    const std::vector<uint8_t> image = guestImage("thumb_pairs");
    // Without a minimum of 60 records, an empty or cut-off image would pass by comparing nothing.
    ASSERT_GE(image.size(), 8u * 60);
    // A whole number of records also keeps the reads at offset 4 inside the image for the last
    // one.
    ASSERT_EQ(image.size() % 8, 0u);
    for (size_t at = 0; at < image.size(); at += 8) {
        uint16_t t;
        uint32_t want;
        // Copying avoids an unaligned or wrongly typed access into the byte vector. The bytes are
        // taken in the host's order.
        memcpy(&t, &image[at], 2);
        memcpy(&want, &image[at + 4], 4);
        const ThumbOp op = thumbOps[t];
        // Relies on the order of the enumerators: kinds up to ArmPcRel are accepted as carrying an
        // ARM word, and a directly executed form would fail here. It does not tell an aligned PC
        // read from a plain one, which the other tests compare.
        EXPECT_LE(op.kind, ThumbKind::ArmPcRel) << std::hex << t;
        EXPECT_EQ(op.word, want) << "record " << at / 8 << ": Thumb 0x" << std::hex << t;
    }
}

}  // namespace
