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
    std::vector<uint32_t> code;
};

// What one side reports after a sequence.
struct Outcome {
    uint32_t regs[15];
    uint32_t flags;
    uint8_t scratch[SCRATCH];
    std::string note;  // why our side did not reach the end, if it did not
};

// Generator of ARM sequences over the classes where the core follows the
// architecture.
class ArmGen {
public:
    ArmGen(Rng& rng, uint32_t scratch) : rng(rng), S(scratch) {}

    Sequence make(unsigned len)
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
        for (unsigned i = 0; i < len; i++)
            seq.code.push_back(instruction());
        return seq;
    }

private:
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
    unsigned destReg()
    {
        for (;;) {
            const unsigned r = rng.below(15);
            if (r != rB && r != rI)
                return r;
        }
    }
    uint32_t cond() { return rng.chance(50) ? COND_AL : rng.below(15); }

    uint32_t instruction()
    {
        const unsigned pick = rng.below(100);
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
        return swap();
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
            const Indexing ix = Indexing(rng.below(3));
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
            const Indexing ix = Indexing(rng.below(3));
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
                if (rd > 12 || (load && (rd == rB || rd + 1 == rB || rd == rI || rd + 1 == rI)))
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
                list &= ~(1u << rI);
            const uint32_t n = std::popcount(list);
            if (!n)
                continue;
            const uint32_t lowest = up ? base + (before ? 4 : 0) : base - 4 * n + (before ? 0 : 4);
            if (lowest < S || lowest + 4 * n > S + SCRATCH)
                continue;
            const uint32_t moved = up ? base + 4 * n : base - 4 * n;
            const bool wb = rng.chance(50) && moved % 8 == 0 && moved >= S + 64 && moved <= S + 192;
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
    unsigned rB = 0, rI = 0;
    uint32_t base = 0, index = 0;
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
std::string disassemble(const std::vector<uint32_t>& code, uint32_t at)
{
    char path[] = "/tmp/orvex-diff-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    if (write(fd, code.data(), code.size() * 4) < 0) {
        close(fd);
        return "";
    }
    close(fd);
    const std::string cmd = std::string(ARM_OBJDUMP) + " -D -b binary -marm --adjust-vma=0x" + hex(at) + " " + path;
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
            *err = "qemu-arm exited with " + std::to_string(rc) + " after " + std::to_string(bytes.size() / per) +
                   " of " + std::to_string(sequences.size()) + " sequences";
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

    // Runs every sequence on our CPU, in user mode like the qemu process.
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
            for (uint32_t w = 0; w < SCRATCH / 4; w++)
                m.write32(scratchAt + 4 * w, blob[2 + w]);
            m.setReg(16, seq.flags | ARM_SR_MODE_USR);
            for (unsigned r = 0; r < 15; r++)
                m.setReg(r, seq.init[r]);
            m.setReg(15, codeAt(i));
            const uint32_t end = codeAt(i) + uint32_t(seq.code.size()) * 4;
            Outcome& o = res[i];
            for (unsigned steps = 0; m.cpu->regs[15] != end; steps++) {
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
        }
        return res;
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
            msg << "\n" << disassemble(sequences[i].code, codeAt(i)) << "reg   start     qemu      ours\n";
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
        rec[REC_ENTRY] = codeAt(i);
        rec[REC_FLAGS] = seq.flags;
        unsigned w = REC_CODE;
        for (uint32_t c : seq.code)
            rec[w++] = c;
        // Back to the runner, which saves the registers.
        rec[w] = 0xEA000000 | (((continueAt - (at + 4 * w + 8)) >> 2) & 0x00FFFFFF);
        blob.insert(blob.end(), rec.begin(), rec.end());
    }

    std::vector<uint32_t> blob;
    std::vector<Sequence> sequences;
    uint8_t scratchInit[SCRATCH];
};

void runDifferential(uint32_t defaultSeed, unsigned defaultCount)
{
    if (!QEMU_ARM[0] || access(QEMU_ARM, X_OK) != 0)
        GTEST_SKIP() << "qemu-arm is not installed: the differential test against it is skipped "
                        "(scripts/test.sh installs qemu-user)";
    const uint32_t seed = envOr("ORVEX_DIFF_SEED", defaultSeed);
    const unsigned count = envOr("ORVEX_DIFF_COUNT", defaultCount);
    Differential d;
    ASSERT_TRUE(d.ready()) << "cpu_diff_runner.elf lacks its symbols";
    Rng rng{uint64_t(seed) << 32 | 0x9E3779B9u};
    ArmGen gen(rng, d.scratchAt);
    std::vector<Sequence> seqs;
    for (unsigned i = 0; i < count; i++)
        seqs.push_back(gen.make(8 + rng.below(MAX_CODE_WORDS - 8)));
    d.build(rng, seqs);

    std::string err;
    const std::vector<Outcome> ref = d.runQemu(&err);
    ASSERT_FALSE(ref.empty()) << err;
    const size_t bad = d.compare(ref, d.runOurs(), seed);
    EXPECT_EQ(bad, 0u) << bad << " of " << count << " sequences differ";
}

}  // namespace

TEST(CpuDifferential, ArmSequencesMatchQemu)
{
    runDifferential(0xC0DE0001, 20000);
}
