// Differential test of the CPU against qemu-arm (user mode, -cpu arm946):
// generated instruction sequences run on both, and r0 to r14, NZCVQ and a
// scratch memory area must agree after each sequence.
//
// The sequences come from a seeded generator and cover only the forms where
// this core follows the architecture: no pc operands or destinations, no
// misaligned accesses, no write-back onto a transferred register, no S-bit
// block transfers and no LDRT/STRT. A base register (rB) and an index
// register (rI) keep values the generator tracks, so every access lands
// aligned inside the scratch area.
//
// The qemu side is tests/guest/cpu_diff_runner.S; both sides place the same
// records at the same addresses. ORVEX_DIFF_SEED and ORVEX_DIFF_COUNT
// override the seed and the number of sequences of each test.
#include "machine.h"
#include "qemu_user.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

constexpr uint32_t SCRATCH = 256;
constexpr unsigned REC_WORDS = 64;
constexpr unsigned REC_INIT = 0, REC_ENTRY = 15, REC_FLAGS = 16, REC_CODE = 17;
constexpr unsigned EPILOGUE_WORDS = 3;
constexpr unsigned MAX_CODE_WORDS = REC_WORDS - REC_CODE - EPILOGUE_WORDS;
constexpr uint32_t COND_AL = 0xE;

// xorshift64*: small, fast and the same on every host.
struct Rng {
    uint64_t s;
    uint32_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return uint32_t((s * 0x2545F4914F6CDD1DULL) >> 32);
    }
    uint32_t below(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }
    bool chance(unsigned percent) { return below(100) < percent; }
};

// One generated sequence: its start state and its code.
struct Sequence {
    uint32_t init[15];
    uint32_t flags;
    bool thumb;
    std::vector<uint32_t> code;  // ARM words, or one Thumb halfword each

    uint32_t codeBytes() const { return uint32_t(code.size()) * (thumb ? 2 : 4); }
    // The code as it lies in memory.
    std::vector<uint32_t> words() const
    {
        if (!thumb)
            return code;
        std::vector<uint32_t> w((code.size() + 1) / 2, 0);
        for (size_t i = 0; i < code.size(); i++)
            w[i / 2] |= code[i] << (16 * (i & 1));
        return w;
    }
};

// What one side reports after a sequence.
struct Outcome {
    uint32_t regs[15];
    uint32_t flags;
    uint8_t scratch[SCRATCH];
    std::string note;  // why our side did not reach the end, if it did not
};

// Generator of ARM sequences over the classes where the core follows the
// architecture. With `control` it adds the status-register, CLZ, DSP and
// branch classes.
class ArmGen {
public:
    ArmGen(Rng& rng, uint32_t scratch, bool control) : rng(rng), S(scratch), control(control) {}

    // A sequence of `len` instructions for the address `at`.
    Sequence make(unsigned len, uint32_t at)
    {
        Sequence seq{};
        rB = rng.below(15);
        do
            rI = rng.below(15);
        while (rI == rB);
        for (uint32_t& v : seq.init)
            v = interestingValue();
        base = S + 64 + 8 * rng.below(17);
        index = 4 * rng.below(5);
        seq.init[rB] = base;
        seq.init[rI] = index;
        seq.flags = rng.next() & 0xF8000000;

        // One BX or BLX through a reserved register to a later instruction.
        rT = NO_REG;
        unsigned bxAt = len, bxTo = 0;
        if (control && len > 4 && rng.chance(40)) {
            do
                rT = rng.below(13);
            while (rT == rB || rT == rI);
            bxAt = rng.below(len - 2);
            bxTo = bxAt + 1 + rng.below(std::min(4u, len - bxAt));
            seq.init[rT] = at + 4 * bxTo;
        }
        noWbUntil = 0;
        for (unsigned i = 0; i < len; i++) {
            pos = i;
            this->len = len;
            if (i == bxAt) {
                const bool link = rB != REG_LR && rI != REG_LR && rng.chance(50);
                seq.code.push_back(cond() << 28 | 0x012FFF10 | link << 5 | rT);
                noWbUntil = std::max(noWbUntil, bxTo);
            } else
                seq.code.push_back(instruction());
        }
        return seq;
    }

private:
    static constexpr unsigned NO_REG = 16, REG_LR = 14;

    uint32_t interestingValue()
    {
        static const uint32_t edges[] = {0, 1, 2, 31, 32, 33, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x8000};
        switch (rng.below(4)) {
        case 0: return edges[rng.below(std::size(edges))];
        case 1: return rng.below(64);
        default: return rng.next();
        }
    }
    unsigned anyReg() { return rng.below(15); }
    bool reserved(unsigned r) const { return r == rB || r == rI || r == rT; }
    unsigned destReg()
    {
        for (;;) {
            const unsigned r = rng.below(15);
            if (!reserved(r))
                return r;
        }
    }
    // Instructions that a branch may skip must not move the tracked base.
    bool mayWriteBack() const { return pos >= noWbUntil; }
    uint32_t cond() { return rng.chance(50) ? COND_AL : rng.below(15); }

    uint32_t instruction()
    {
        const unsigned pick = rng.below(control ? 130 : 100);
        if (pick < 40)
            return dataProcessing();
        if (pick < 55)
            return multiply();
        if (pick < 70)
            return wordByte();
        if (pick < 82)
            return halfDouble();
        if (pick < 94)
            return block();
        if (pick < 100)
            return swap();
        if (pick < 106)
            return statusRegister();
        if (pick < 110)
            return cond() << 28 | 0x016F0F10 | destReg() << 12 | anyReg();  // CLZ
        if (pick < 116)
            return saturating();
        if (pick < 124)
            return halfMultiply();
        return branch();
    }

    // MSR CPSR_f from an immediate or a register, MRS of the CPSR.
    uint32_t statusRegister()
    {
        switch (rng.below(3)) {
        case 0: return cond() << 28 | 0x0328F400 | (rng.next() & 0xF8);  // rotated into bits 31-27
        case 1: return cond() << 28 | 0x0128F000 | anyReg();
        default: return cond() << 28 | 0x010F0000 | destReg() << 12;
        }
    }

    uint32_t saturating()
    {
        return cond() << 28 | 0x01000050 | rng.below(4) << 21 | anyReg() << 16 | destReg() << 12 | anyReg();
    }

    // SMLAxy, SMLAWy, SMULWy, SMLALxy, SMULxy.
    uint32_t halfMultiply()
    {
        const uint32_t op = rng.below(4), x = rng.below(2), y = rng.below(2);
        const uint32_t rm = anyReg(), rs = anyReg(), rd = destReg();
        uint32_t rn = anyReg(), xb = x;
        if (op == 1 && x)
            rn = 0;  // SMULWy
        if (op == 3)
            rn = 0;  // SMULxy
        if (op == 2) {
            do
                rn = destReg();  // RdLo
            while (rn == rd);
        }
        return cond() << 28 | 0x01000080 | op << 21 | rd << 16 | rn << 12 | rs << 8 | y << 6 | xb << 5 | rm;
    }

    // B or BL forward over up to three instructions, at most to the end.
    uint32_t branch()
    {
        const unsigned skip = rng.below(std::min(4u, len - pos));
        const bool link = rB != REG_LR && rI != REG_LR && rT != REG_LR && rng.chance(40);
        noWbUntil = std::max(noWbUntil, pos + 1 + skip);
        return cond() << 28 | 0x0A000000 | link << 24 | ((skip - 1) & 0x00FFFFFF);
    }

    uint32_t dataProcessing()
    {
        const uint32_t op = rng.below(16);
        const bool compare = op >= 8 && op <= 11;
        const uint32_t s = compare || rng.chance(50);
        const uint32_t rd = compare ? 0 : destReg();
        const uint32_t rn = (op == 13 || op == 15) ? 0 : anyReg();
        uint32_t op2;
        switch (rng.below(3)) {
        case 0: op2 = 1u << 25 | rng.below(16) << 8 | rng.below(256); break;
        case 1: op2 = rng.below(32) << 7 | rng.below(4) << 5 | anyReg(); break;
        default: op2 = anyReg() << 8 | rng.below(4) << 5 | 0x10 | anyReg(); break;
        }
        return cond() << 28 | op << 21 | s << 20 | rn << 16 | rd << 12 | op2;
    }

    uint32_t multiply()
    {
        const uint32_t kind = rng.below(6), s = rng.chance(50), rm = anyReg(), rs = anyReg();
        if (kind < 2) {
            uint32_t rd;
            do
                rd = destReg();
            while (rd == rm);
            return cond() << 28 | kind << 21 | s << 20 | rd << 16 | (kind ? anyReg() : 0) << 12 | rs << 8 | 0x90 | rm;
        }
        uint32_t lo, hi;
        do {
            lo = destReg();
            hi = destReg();
        } while (lo == hi || lo == rm || hi == rm);
        return cond() << 28 | 0x00800000 | (kind - 2) << 21 | s << 20 | hi << 16 | lo << 12 | rs << 8 | 0x90 | rm;
    }

    // Offset, pre-indexed with write-back or post-indexed; false when the
    // access or the new base would leave the bounds.
    enum Indexing { Offset, PreWb, Post };
    bool place(Indexing ix, bool up, uint32_t off, uint32_t size, uint32_t* pw)
    {
        const uint32_t moved = up ? base + off : base - off;
        const uint32_t addr = ix == Post ? base : moved;
        if (addr % size || addr < S || addr > S + SCRATCH - size)
            return false;
        if (ix != Offset && (moved % 8 || moved < S + 64 || moved > S + 192))
            return false;
        *pw = (ix != Post) << 24 | (ix == PreWb) << 21;
        if (ix != Offset)
            base = moved;
        return true;
    }

    uint32_t wordByte()
    {
        for (;;) {
            const bool load = rng.chance(50), byte = rng.chance(30), up = rng.chance(50);
            const Indexing ix = mayWriteBack() ? Indexing(rng.below(3)) : Offset;
            uint32_t off, field;
            if (rng.chance(40)) {
                const uint32_t type = rng.below(3), n = type ? 1 + rng.below(3) : rng.below(3);
                off = type ? index >> n : index << n;
                field = 1u << 25 | n << 7 | type << 5 | rI;
            } else {
                off = rng.below(61);
                field = off;
            }
            const uint32_t rd = load ? destReg() : anyReg();
            if (ix != Offset && rd == rB)
                continue;
            uint32_t pw;
            if (!place(ix, up, off, byte ? 1 : 4, &pw))
                continue;
            return (ix == Offset ? cond() : COND_AL) << 28 | 1u << 26 | field | pw | up << 23 | byte << 22 |
                   load << 20 | rB << 16 | rd << 12;
        }
    }

    uint32_t halfDouble()
    {
        // LDRH, LDRSB, LDRSH, STRH, LDRD, STRD: L bit, bits 6-5, size.
        static const struct {
            uint32_t l, sh, size;
        } kinds[] = {{1, 1, 2}, {1, 2, 1}, {1, 3, 2}, {0, 1, 2}, {0, 2, 8}, {0, 3, 8}};
        for (;;) {
            const auto& k = kinds[rng.below(6)];
            const bool up = rng.chance(50), load = k.l || k.sh == 2;
            const Indexing ix = mayWriteBack() ? Indexing(rng.below(3)) : Offset;
            uint32_t off, field;
            if (rng.chance(40)) {
                off = index;
                field = rI;
            } else {
                off = rng.below(61);
                field = 1u << 22 | (off >> 4) << 8 | (off & 0xF);
            }
            uint32_t rd = load ? destReg() : anyReg();
            if (k.size == 8) {
                rd &= ~1u;
                if (rd > 12 || (load && (reserved(rd) || reserved(rd + 1))))
                    continue;
            }
            if (ix != Offset && (rd == rB || (k.size == 8 && rd + 1 == rB)))
                continue;
            uint32_t pw;
            if (!place(ix, up, off, k.size, &pw))
                continue;
            return (ix == Offset ? cond() : COND_AL) << 28 | field | pw | up << 23 | k.l << 20 | rB << 16 |
                   rd << 12 | 0x90 | k.sh << 5;
        }
    }

    uint32_t block()
    {
        for (;;) {
            const bool load = rng.chance(50), up = rng.chance(50), before = rng.chance(50);
            uint32_t list = rng.next() & 0x7FFF & ~(1u << rB);
            if (load)
                list &= ~(1u << rI | 1u << rT);
            const uint32_t n = std::popcount(list);
            if (!n)
                continue;
            const uint32_t lowest = up ? base + (before ? 4 : 0) : base - 4 * n + (before ? 0 : 4);
            if (lowest < S || lowest + 4 * n > S + SCRATCH)
                continue;
            const uint32_t moved = up ? base + 4 * n : base - 4 * n;
            const bool wb = mayWriteBack() && rng.chance(50) && moved % 8 == 0 && moved >= S + 64 && moved <= S + 192;
            if (wb)
                base = moved;
            return (wb ? COND_AL : cond()) << 28 | 0x08000000 | before << 24 | up << 23 | wb << 21 | load << 20 |
                   rB << 16 | list;
        }
    }

    uint32_t swap()
    {
        uint32_t rm;
        do
            rm = anyReg();
        while (rm == rB);
        return cond() << 28 | 0x01000090 | rng.chance(30) << 22 | rB << 16 | destReg() << 12 | rm;
    }

    Rng& rng;
    const uint32_t S;
    const bool control;
    unsigned rB = 0, rI = 0, rT = NO_REG;
    uint32_t base = 0, index = 0;
    unsigned pos = 0, len = 0, noWbUntil = 0;
};


// Generator of Thumb sequences, excluding the documented differences (split
// BL halves, BX PC, STMIA with the base in the list) and the PC-relative
// forms. rB and rI are low registers here; SP is a second tracked base for
// the SP-relative forms, PUSH and POP.
class ThumbGen {
public:
    ThumbGen(Rng& rng, uint32_t scratch) : rng(rng), S(scratch) {}

    Sequence make(unsigned len)
    {
        Sequence seq{};
        seq.thumb = true;
        rB = rng.below(8);
        do
            rI = rng.below(8);
        while (rI == rB);
        for (uint32_t& v : seq.init)
            v = rng.chance(30) ? rng.below(64) : rng.next();
        base = S + 64 + 4 * rng.below(33);
        sp = S + 64 + 4 * rng.below(33);
        index = 4 * rng.below(5);
        seq.init[rB] = base;
        seq.init[rI] = index;
        seq.init[13] = sp;
        seq.flags = rng.next() & 0xF0000000;
        noMoveUntil = 0;
        targets.assign(len + 1, false);
        this->len = len;
        while (seq.code.size() < len) {
            pos = unsigned(seq.code.size());
            const uint32_t t = instruction();
            if (t >> 16) {  // a BL pair
                seq.code.push_back(t >> 16);
                seq.code.push_back(t & 0xFFFF);
            } else
                seq.code.push_back(t);
        }
        return seq;
    }

private:
    static constexpr unsigned SP = 13, LR = 14;

    unsigned low() { return rng.below(8); }
    unsigned lowDest()
    {
        for (;;) {
            const unsigned r = rng.below(8);
            if (r != rB && r != rI)
                return r;
        }
    }
    bool mayMove() const { return pos >= noMoveUntil; }
    bool inRange(uint32_t v) const { return v >= S + 64 && v <= S + 192; }

    uint32_t instruction()
    {
        switch (rng.below(14)) {
        case 0: {
            const uint32_t type = rng.below(3);  // LSL, LSR, ASR #imm5
            return type << 11 | rng.below(32) << 6 | low() << 3 | lowDest();
        }
        case 1:  // ADD/SUB register or #imm3
            return 0x1800 | rng.below(4) << 9 | low() << 6 | low() << 3 | lowDest();
        case 2: {
            const uint32_t op = rng.below(4);  // MOV, CMP, ADD, SUB #imm8
            return 0x2000 | op << 11 | (op == 1 ? low() : lowDest()) << 8 | rng.below(256);
        }
        case 3:
        case 4: return alu();
        case 5: return highRegister();
        case 6:
        case 7: return loadStore();
        case 8: return spRelative();
        case 9: return block();
        case 10: return pushPop();
        case 11:
        case 12: return branch();
        default: return bl();
        }
    }

    uint32_t alu()
    {
        for (;;) {
            const uint32_t op = rng.below(16), rm = low();
            const bool compare = op == 8 || op == 10 || op == 11;
            const uint32_t rd = compare ? low() : lowDest();
            if (op == 13 && rd == rm)  // MUL with Rd = Rm
                continue;
            return 0x4000 | op << 6 | rm << 3 | rd;
        }
    }

    // ADD, CMP, MOV with at least one high register, never the PC and
    // never writing SP.
    uint32_t highRegister()
    {
        for (;;) {
            const uint32_t op = rng.below(3), rd = rng.below(15), rm = rng.below(15);
            if (rd < 8 && rm < 8)
                continue;
            if (op != 1 && (rd == SP || rd == rB || rd == rI))
                continue;
            return 0x4400 | op << 8 | (rd & 8) << 4 | rm << 3 | (rd & 7);
        }
    }

    uint32_t loadStore()
    {
        for (;;) {
            if (rng.chance(35)) {
                // [Rn, Rm]: STR STRH STRB LDRSB LDR LDRH LDRB LDRSH
                static const uint32_t sizes[] = {4, 2, 1, 1, 4, 2, 1, 2};
                const uint32_t op = rng.below(8);
                const uint32_t addr = base + index;
                if (addr % sizes[op] || addr < S || addr > S + 256 - sizes[op])
                    continue;
                return 0x5000 | op << 9 | rI << 6 | rB << 3 | (op >= 3 ? lowDest() : low());
            }
            // [Rn, #imm5 * size]: STR/LDR, STRB/LDRB, STRH/LDRH
            const uint32_t kind = rng.below(3), load = rng.below(2);
            const uint32_t size = kind == 0 ? 4 : kind == 1 ? 1 : 2, imm = rng.below(16);
            if (base + imm * size > S + 256 - size)
                continue;
            const uint32_t top = kind == 0 ? 0x6000 : kind == 1 ? 0x7000 : 0x8000;
            return top | load << 11 | imm << 6 | rB << 3 | (load ? lowDest() : low());
        }
    }

    uint32_t spRelative()
    {
        for (;;) {
            switch (rng.below(3)) {
            case 0: {  // STR/LDR Rd, [SP, #imm8 * 4]
                const uint32_t imm = rng.below(16), load = rng.below(2);
                if (sp + imm * 4 > S + 252)
                    continue;
                return 0x9000 | load << 11 | (load ? lowDest() : low()) << 8 | imm;
            }
            case 1:  // ADD Rd, SP, #imm8 * 4
                return 0xA800 | lowDest() << 8 | rng.below(256);
            default: {  // ADD/SUB SP, #imm7 * 4
                const uint32_t imm = rng.below(8), sub = rng.below(2);
                const uint32_t moved = sub ? sp - 4 * imm : sp + 4 * imm;
                if (!mayMove() || !inRange(moved))
                    continue;
                sp = moved;
                return 0xB000 | sub << 7 | imm;
            }
            }
        }
    }

    // LDMIA/STMIA rB! with rB outside the list (so it is written back).
    uint32_t block()
    {
        for (;;) {
            const uint32_t load = rng.below(2);
            uint32_t list = rng.below(256) & ~(1u << rB);
            if (load)
                list &= ~(1u << rI);
            const uint32_t n = std::popcount(list);
            if (!n || !mayMove() || !inRange(base + 4 * n))
                return alu();
            base += 4 * n;
            return 0xC000 | load << 11 | rB << 8 | list;
        }
    }

    // PUSH {rlist, LR} and POP {rlist} (never the PC).
    uint32_t pushPop()
    {
        const uint32_t pop = rng.below(2);
        uint32_t list = rng.below(256);
        if (pop)
            list &= ~(1u << rB | 1u << rI);
        const uint32_t lr = pop ? 0 : rng.below(2);
        const uint32_t n = std::popcount(list) + lr;
        const uint32_t moved = pop ? sp + 4 * n : sp - 4 * n;
        if (!n || !mayMove() || !inRange(moved))
            return alu();
        sp = moved;
        return (pop ? 0xBC00 : 0xB400) | lr << 8 | list;
    }

    // B<cond> or B forward over up to three halfwords, at most to the end.
    uint32_t branch()
    {
        const unsigned skip = rng.below(std::min(4u, len - pos));
        noMoveUntil = std::max(noMoveUntil, pos + 1 + skip);
        targets[pos + 1 + skip] = true;
        const uint32_t off = skip - 1;
        if (rng.chance(50))
            return 0xE000 | (off & 0x7FF);
        return 0xD000 | rng.below(14) << 8 | (off & 0xFF);
    }

    // A whole BL pair, forward to at most the end.
    uint32_t bl()
    {
        // Nothing may branch between the halves.
        if (len - pos < 2 || rB == LR || rI == LR || targets[pos + 1])
            return alu();
        const unsigned skip = rng.below(std::min(3u, len - pos - 1));
        noMoveUntil = std::max(noMoveUntil, pos + 2 + skip);
        targets[pos + 2 + skip] = true;
        // target = prefix + 4 + offset * 2, offset = skip halfwords
        return 0xF000u << 16 | (0xF800 | skip);
    }

    Rng& rng;
    const uint32_t S;
    unsigned rB = 0, rI = 0;
    uint32_t base = 0, sp = 0, index = 0;
    unsigned pos = 0, len = 0, noMoveUntil = 0;
    std::vector<bool> targets;  // halfword indexes that a branch lands on
};

uint32_t envOr(const char* name, uint32_t fallback)
{
    const char* v = getenv(name);
    return v && *v ? uint32_t(strtoul(v, nullptr, 0)) : fallback;
}

std::string hex(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%08x", v);
    return b;
}

std::string flagLetters(uint32_t f)
{
    std::string s;
    for (unsigned i = 0; i < 5; i++)
        s += (f & (0x80000000u >> i)) ? "NZCVQ"[i] : '-';
    return s;
}

// The code of a sequence as the cross toolchain's disassembler prints it.
std::string disassemble(const Sequence& seq, uint32_t at)
{
    const std::vector<uint32_t> code = seq.words();
    char path[] = "/tmp/orvex-diff-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    if (write(fd, code.data(), code.size() * 4) < 0) {
        close(fd);
        return "";
    }
    close(fd);
    const std::string cmd = std::string(ARM_OBJDUMP) + " -D -b binary -marm" + (seq.thumb ? " -Mforce-thumb" : "") +
                            " --adjust-vma=0x" + hex(at) + " " + path;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p))
            if (strchr(line, '\t'))
                out += line;
        pclose(p);
    }
    unlink(path);
    return out;
}

// The blob both sides run: header, initial scratch, records.
class Differential {
public:
    Differential()
        : syms(elfSymbols(std::string(ORVEX_GUEST_DIR) + "/cpu_diff_runner.elf")),
          blobAt(syms["diff_blob"]), scratchAt(syms["diff_scratch"]), continueAt(syms["diff_continue"])
    {
    }

    bool ready() const { return blobAt && scratchAt && continueAt; }
    uint32_t recordAt(size_t i) const { return blobAt + 8 + SCRATCH + uint32_t(i) * REC_WORDS * 4; }
    uint32_t codeAt(size_t i) const { return recordAt(i) + REC_CODE * 4; }

    void build(Rng& rng, const std::vector<Sequence>& seqs)
    {
        sequences = seqs;
        for (uint8_t& b : scratchInit)
            b = uint8_t(rng.next());
        blob.assign(2 + SCRATCH / 4, 0);
        blob[0] = uint32_t(seqs.size());
        blob[1] = REC_WORDS * 4;
        memcpy(&blob[2], scratchInit, SCRATCH);
        for (size_t i = 0; i < seqs.size(); i++)
            appendRecord(i, seqs[i]);
    }

    // Runs the runner under qemu-arm; empty on failure.
    std::vector<Outcome> runQemu(std::string* err) const
    {
        const QemuRun run = qemuUserRun(QEMU_ARM, "arm946", std::string(ORVEX_GUEST_DIR) + "/cpu_diff_runner.elf",
                                        blob.data(), blob.size() * 4);
        const int rc = run.status;
        const std::vector<char>& bytes = run.out;
        const size_t per = 64 + SCRATCH;
        if (rc != 0 || bytes.size() != per * sequences.size()) {
            const size_t done = bytes.size() / per;
            *err = "qemu-arm exited with " + std::to_string(rc) + " after " + std::to_string(done) + " of " +
                   std::to_string(sequences.size()) + " sequences";
            if (done < sequences.size())
                *err += "; the next one:\n" + disassemble(sequences[done], codeAt(done));
            return {};
        }
        std::vector<Outcome> res(sequences.size());
        for (size_t i = 0; i < res.size(); i++) {
            const char* p = &bytes[i * per];
            memcpy(res[i].regs, p, 60);
            memcpy(&res[i].flags, p + 60, 4);
            res[i].flags &= 0xF8000000;
            memcpy(res[i].scratch, p + 64, SCRATCH);
        }
        return res;
    }

    // Runs every sequence on our CPU, in user mode like the qemu process:
    // in single steps (cpuCycle), and again as one run (cpuRun) of as many
    // steps and those that reach the runner, which must end in the same
    // state (the run's blocks of translated code against the
    // interpreter).
    std::vector<Outcome> runOurs() const
    {
        MachineConfig cfg;
        cfg.ramBase = 0xA0000000;
        cfg.ramSize = 0x02000000;
        GuestMachine m("cpu_state", cfg);
        for (size_t i = 0; i < blob.size(); i++)
            m.write32(blobAt + 4 * uint32_t(i), blob[i]);
        std::vector<Outcome> res(sequences.size());
        for (size_t i = 0; i < sequences.size(); i++) {
            const Sequence& seq = sequences[i];
            auto start = [&] {
                for (uint32_t w = 0; w < SCRATCH / 4; w++)
                    m.write32(scratchAt + 4 * w, blob[2 + w]);
                m.setReg(16, seq.flags | ARM_SR_MODE_USR);
                for (unsigned r = 0; r < 15; r++)
                    m.setReg(r, seq.init[r]);
                m.setReg(15, codeAt(i) | seq.thumb);
            };
            start();
            const uint32_t end = codeAt(i) + seq.codeBytes();
            Outcome& o = res[i];
            unsigned steps = 0;
            for (; m.cpu->regs[15] != end; steps++) {
                cpuCycle(m.cpu);
                if (m.cpu->M != ARM_SR_MODE_USR || steps > 4 * seq.code.size()) {
                    o.note = "left the sequence at 0x" + hex(m.cpu->regs[15]) + " in mode 0x" + hex(m.cpu->M);
                    break;
                }
            }
            for (unsigned r = 0; r < 15; r++)
                o.regs[r] = m.reg(r);
            o.flags = m.reg(16) & 0xF8000000;
            for (uint32_t w = 0; w < SCRATCH / 4; w++) {
                const uint32_t v = m.read32(scratchAt + 4 * w);
                memcpy(&o.scratch[4 * w], &v, 4);
            }
            if (!o.note.empty())
                continue;
            // To the runner, through the Thumb sequences' way back to ARM.
            do
                cpuCycle(m.cpu), steps++;
            while (m.cpu->regs[15] != continueAt && m.cpu->M == ARM_SR_MODE_USR);
            const std::vector<uint32_t> stepped = stateOf(m);
            start();
            if (cpuRun(m.cpu, steps) != steps || stateOf(m) != stepped)
                o.note = "ended otherwise in one run of its steps than in single steps";
        }
        return res;
    }

    // The registers, the PSRs and the scratch memory.
    std::vector<uint32_t> stateOf(const GuestMachine& m) const
    {
        std::vector<uint32_t> s(m.cpu->regs, m.cpu->regs + 16);
        s.insert(s.end(), {m.reg(16), m.reg(17), m.cpu->curInstrPC});
        for (uint32_t w = 0; w < SCRATCH / 4; w++)
            s.push_back(m.read32(scratchAt + 4 * w));
        return s;
    }

    // Compares; prints the first few mismatches in full. Returns the count.
    size_t compare(const std::vector<Outcome>& ref, const std::vector<Outcome>& ours, uint32_t seed) const
    {
        size_t bad = 0;
        for (size_t i = 0; i < sequences.size(); i++) {
            const Outcome &q = ref[i], &o = ours[i];
            const bool same = o.note.empty() && !memcmp(q.regs, o.regs, sizeof q.regs) && q.flags == o.flags &&
                              !memcmp(q.scratch, o.scratch, SCRATCH);
            if (same || ++bad > 3)
                continue;
            std::ostringstream msg;
            msg << "sequence " << i << " of seed 0x" << std::hex << seed << " differs from qemu-arm";
            if (!o.note.empty())
                msg << " (ours " << o.note << ")";
            msg << "\n" << disassemble(sequences[i], codeAt(i)) << "reg   start     qemu      ours\n";
            for (unsigned r = 0; r < 15; r++)
                msg << (q.regs[r] != o.regs[r] ? "* r" : "  r") << std::dec << r << (r < 10 ? "  " : " ")
                    << hex(sequences[i].init[r]) << "  " << hex(q.regs[r]) << "  " << hex(o.regs[r]) << "\n";
            msg << (q.flags != o.flags ? "* " : "  ") << "flags " << flagLetters(sequences[i].flags) << "     "
                << flagLetters(q.flags) << "     " << flagLetters(o.flags) << "\n";
            for (uint32_t b = 0; b < SCRATCH; b += 4)
                if (memcmp(&q.scratch[b], &o.scratch[b], 4)) {
                    uint32_t qv, ov;
                    memcpy(&qv, &q.scratch[b], 4);
                    memcpy(&ov, &o.scratch[b], 4);
                    msg << "* [0x" << hex(scratchAt + b) << "] qemu " << hex(qv) << " ours " << hex(ov) << "\n";
                }
            ADD_FAILURE() << msg.str();
        }
        return bad;
    }

    std::map<std::string, uint32_t> syms;
    const uint32_t blobAt, scratchAt, continueAt;

private:
    void appendRecord(size_t i, const Sequence& seq)
    {
        std::vector<uint32_t> rec(REC_WORDS, 0);
        const uint32_t at = recordAt(i);
        memcpy(&rec[REC_INIT], seq.init, sizeof seq.init);
        rec[REC_ENTRY] = codeAt(i) | seq.thumb;
        rec[REC_FLAGS] = seq.flags;
        std::vector<uint32_t> code = seq.words();
        if (seq.thumb) {
            // Back to ARM state: BX PC at a word address (a NOP pads an odd
            // count of halfwords), a NOP, then the ARM branch below.
            if (seq.code.size() % 2)
                code.back() |= 0x46C0u << 16;
            code.push_back(0x46C04778);
        }
        unsigned w = REC_CODE;
        for (uint32_t c : code)
            rec[w++] = c;
        // Back to the runner, which saves the registers.
        rec[w] = 0xEA000000 | (((continueAt - (at + 4 * w + 8)) >> 2) & 0x00FFFFFF);
        blob.insert(blob.end(), rec.begin(), rec.end());
    }

    std::vector<uint32_t> blob;
    std::vector<Sequence> sequences;
    uint8_t scratchInit[SCRATCH];
};

enum class Mix { ArmDataAndMemory, ArmAll, Thumb };

void runDifferential(uint32_t defaultSeed, unsigned defaultCount, Mix mix)
{
    if (!QEMU_ARM[0] || access(QEMU_ARM, X_OK) != 0)
        GTEST_SKIP() << "qemu-arm is not installed: the differential test against it is skipped "
                        "(scripts/test.sh installs qemu-user)";
    const uint32_t seed = envOr("ORVEX_DIFF_SEED", defaultSeed);
    const unsigned count = envOr("ORVEX_DIFF_COUNT", defaultCount);
    Differential d;
    ASSERT_TRUE(d.ready()) << "cpu_diff_runner.elf lacks its symbols";
    Rng rng{uint64_t(seed) << 32 | 0x9E3779B9u};
    ArmGen arm(rng, d.scratchAt, mix == Mix::ArmAll);
    ThumbGen thumb(rng, d.scratchAt);
    std::vector<Sequence> seqs;
    for (unsigned i = 0; i < count; i++) {
        if (mix == Mix::Thumb)
            seqs.push_back(thumb.make(8 + rng.below(2 * MAX_CODE_WORDS - 8)));
        else
            seqs.push_back(arm.make(8 + rng.below(MAX_CODE_WORDS - 8), d.codeAt(i)));
    }
    d.build(rng, seqs);

    std::string err;
    const std::vector<Outcome> ref = d.runQemu(&err);
    ASSERT_FALSE(ref.empty()) << err;
    const size_t bad = d.compare(ref, d.runOurs(), seed);
    EXPECT_EQ(bad, 0u) << bad << " of " << count << " sequences differ";
}

}  // namespace

TEST(CpuDifferential, ArmDataProcessingAndMemoryMatchQemu)
{
    runDifferential(0xC0DE0001, 20000, Mix::ArmDataAndMemory);
}

TEST(CpuDifferential, ArmControlDspAndBranchesMatchQemu)
{
    runDifferential(0xC0DE0002, 20000, Mix::ArmAll);
}

TEST(CpuDifferential, ThumbMatchesQemu)
{
    runDifferential(0xC0DE0003, 20000, Mix::Thumb);
}
