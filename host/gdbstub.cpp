// GDB remote serial protocol stub. One debugger connection on the loopback
// interface; the command loop runs inside the CPU's instruction step while
// the target is stopped. Checksums are not verified (TCP already guarantees
// the bytes) and every packet in both directions is logged on stderr.
#include "gdbstub.h"

#include "CPU.h"
#include "util.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <string>
#include <unistd.h>

static constexpr unsigned PKT_BUF_INITIAL = 4096;
// No debugger sends packets anywhere near this long; a longer one is dropped
// rather than allowed to grow the buffer without bound.
static constexpr unsigned PKT_BUF_MAX = 64 * 1024;

// Register numbers of the debugger's ARM layout.
static constexpr unsigned GDB_REG_PC = 15;
static constexpr unsigned GDB_REG_FPA_FIRST = 16;  // f0-f7: 12 bytes each
static constexpr unsigned GDB_REG_FPS = 24;
static constexpr unsigned GDB_REG_CPSR = 25;

[[noreturn]] static void gdbStubPrvDie(const char* fmt, int err)
{
    fprintf(stderr, fmt, err);
    abort();
}

stub* gdbStubInit(ArmCpu* cpu, int port)
{
    stub* s = unitAlloc<stub>("cannot alloc GDBSTUB");
    s->cpu = cpu;
    s->sock = -1;
    if (port < 0)
        return s;

    const int lsock = socket(AF_INET, SOCK_STREAM, 0);
    if (lsock < 0)
        gdbStubPrvDie("gdb socket creation fails: %d", errno);
    const int one = 1;
    setsockopt(lsock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // a rerun on the same port must work

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r;
    while ((r = bind(lsock, reinterpret_cast<sockaddr*>(&sa), sizeof sa)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        gdbStubPrvDie("gdb socket bind fails: %d", errno);
    while ((r = listen(lsock, 1)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        gdbStubPrvDie("gdb socket listen fails: %d", errno);
    while ((r = accept(lsock, nullptr, nullptr)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        gdbStubPrvDie("gdb socket accept fails: %d", errno);
    close(lsock);

    s->sock = r;
    s->pktBuf = static_cast<char*>(malloc(PKT_BUF_INITIAL));
    if (!s->pktBuf) {
        fputs("Command buffer alloc error", stderr);
        abort();
    }
    s->pktBufSz = PKT_BUF_INITIAL;
    strcpy(s->stopReason, "S05");
    return s;
}

static void gdbStubPrvSendRaw(stub* s, const char* data, size_t len)
{
    while (len) {
        const ssize_t n = send(s->sock, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            fputs("send returned zero\n", stderr);
            abort();
        }
        if (n < 0)
            return;
        data += n;
        len -= size_t(n);
    }
}

static void gdbStubPrvSendPacket(stub* s, const char* reply, bool ack)
{
    uint8_t sum = 0;
    for (const char* p = reply; *p; p++)
        sum += uint8_t(*p);
    char csum[4];
    snprintf(csum, sizeof csum, "#%02x", sum);
    fprintf(stderr, "TX: <<%s$%s%s>>\n", ack ? "+" : "", reply, csum);
    // One send per packet: separate small sends would each wait for the
    // debugger's delayed acknowledgement.
    std::string wire = ack ? "+$" : "$";
    wire += reply;
    wire += csum;
    gdbStubPrvSendRaw(s, wire.data(), wire.size());
}

static char gdbStubPrvRecvByte(stub* s)
{
    for (;;) {
        char c;
        const ssize_t n = recv(s->sock, &c, 1, 0);
        if (n == 1)
            return c;
        if (n == 0) {
            fputs("debugger connection was closed\n", stderr);
            abort();
        }
        if (errno != EINTR) {
            fprintf(stderr, "debugger RX error %d\n", errno);
            abort();
        }
    }
}

// Receives one packet's text into pktBuf (NUL-terminated). Returns false for
// a packet longer than the cap, which is dropped.
static bool gdbStubPrvGetPacket(stub* s)
{
    while (gdbStubPrvRecvByte(s) != '$') {
    }
    bool dropped = false;
    s->pktBufUsed = 0;
    for (;;) {
        char c = gdbStubPrvRecvByte(s);
        if (c == '#')
            break;
        if (c == '}')
            c = char(gdbStubPrvRecvByte(s) ^ 0x20);
        if (dropped)
            continue;
        if (s->pktBufUsed + 1 >= s->pktBufSz) {
            const unsigned grown = s->pktBufSz * 3 / 2 + 1;
            if (grown > PKT_BUF_MAX) {
                dropped = true;
                continue;
            }
            char* p = static_cast<char*>(realloc(s->pktBuf, grown));
            if (!p) {
                fputs("cannot realloc stub rx buffer\n", stderr);
                abort();
            }
            s->pktBuf = p;
            s->pktBufSz = grown;
        }
        s->pktBuf[s->pktBufUsed++] = c;
    }
    gdbStubPrvRecvByte(s);  // checksum: not verified
    gdbStubPrvRecvByte(s);
    s->pktBuf[s->pktBufUsed] = 0;
    if (dropped) {
        fprintf(stderr, "debugger packet longer than %u bytes dropped\n", PKT_BUF_MAX);
        return false;
    }
    fprintf(stderr, "RX: <<%s>>\n", s->pktBuf);
    return true;
}

// Hexadecimal number up to the first non-digit, wrapping at 32 bits; *endP
// is left at that character.
static uint32_t gdbStubPrvHtoi(const char** endP)
{
    uint32_t v = 0;
    const char* p = *endP;
    for (;; p++) {
        unsigned d;
        if (*p >= '0' && *p <= '9')
            d = unsigned(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            d = unsigned(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            d = unsigned(*p - 'A' + 10);
        else
            break;
        v = v << 4 | d;
    }
    *endP = p;
    return v;
}

static bool gdbStubPrvIsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

static uint32_t gdbStubPrvSwap(uint32_t v) { return __builtin_bswap32(v); }

// Appends the debugger's text of register `reg` at `out`; returns the end.
static char* gdbStubPrvRegText(stub* s, unsigned reg, char* out)
{
    uint32_t v;
    if (reg < GDB_REG_PC)
        v = cpuGetRegExternal(s->cpu, uint8_t(reg));
    else if (reg == GDB_REG_PC)
        v = cpuGetRegExternal(s->cpu, 15) & ~1u;
    else if (reg == GDB_REG_CPSR)
        v = cpuGetRegExternal(s->cpu, ARM_REG_NUM_CPSR);
    else
        return out + sprintf(out, "%s", reg < GDB_REG_FPS ? "000000000000000000000000" : "00000000");
    return out + sprintf(out, "%08x", (unsigned)gdbStubPrvSwap(v));
}

// A register write from the debugger; refused (false) when it would make the
// CPU stop the emulation: a PC with bit 1 set in ARM state, or a CPSR whose
// mode field is not one of the seven modes.
static bool gdbStubPrvSetReg(stub* s, unsigned reg, uint32_t v)
{
    const bool thumb = cpuGetRegExternal(s->cpu, ARM_REG_NUM_CPSR) & ARM_SR_T;
    if (reg < GDB_REG_PC) {
        cpuSetReg(s->cpu, uint8_t(reg), v);
        return true;
    }
    if (reg == GDB_REG_PC) {
        if (!thumb && (v & 2))
            return false;
        cpuSetReg(s->cpu, 15, (v & ~1u) | (thumb ? 1 : 0));
        // The CPU fetches from the new PC when the stub returns; show it as
        // the current instruction already, so the debugger reads back what
        // it wrote.
        s->cpu->curInstrPC = v & ~1u;
        return true;
    }
    if (reg == GDB_REG_CPSR) {
        switch (v & ARM_SR_M) {
        case ARM_SR_MODE_USR: case ARM_SR_MODE_FIQ: case ARM_SR_MODE_IRQ: case ARM_SR_MODE_SVC:
        case ARM_SR_MODE_ABT: case ARM_SR_MODE_UND: case ARM_SR_MODE_SYS:
            cpuSetReg(s->cpu, ARM_REG_NUM_CPSR, v);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Walks [addr, addr + len) in naturally aligned pieces: a byte to reach an
// even address, a halfword to reach a word boundary, words, then a halfword
// and a byte for the tail. `piece` returns false to stop the walk.
template <typename F>
static bool gdbStubPrvPieces(uint32_t addr, uint32_t len, F piece)
{
    while (len) {
        unsigned sz;
        if ((addr & 1) || len == 1)
            sz = 1;
        else if ((addr & 2) || len < 4)
            sz = 2;
        else
            sz = 4;
        if (!piece(addr, sz))
            return false;
        addr += sz;
        len -= sz;
    }
    return true;
}

static void gdbStubPrvMemRead(stub* s, uint32_t addr, uint32_t len)
{
    const uint32_t maxLen = (s->pktBufSz - 1) / 2;
    if (len > maxLen)
        len = maxLen;
    char* out = s->pktBuf;
    gdbStubPrvPieces(addr, len, [&](uint32_t a, unsigned sz) {
        uint8_t bytes[4];
        if (!cpuMemOpExternal(s->cpu, bytes, a, uint_fast8_t(sz), false))
            return false;
        for (unsigned i = 0; i < sz; i++)
            out += sprintf(out, "%02x", bytes[i]);
        return true;
    });
    if (out == s->pktBuf)
        strcpy(s->pktBuf, "E01");  // nothing readable: say so rather than invent bytes
}

static unsigned gdbStubPrvHexByte(const char* p)
{
    char two[3] = {p[0], p[1], 0};
    return unsigned(strtoul(two, nullptr, 16));
}

static void gdbStubPrvMemWrite(stub* s, uint32_t addr, uint32_t len, const char* data)
{
    const bool ok = gdbStubPrvPieces(addr, len, [&](uint32_t a, unsigned sz) {
        uint8_t bytes[4];
        for (unsigned i = 0; i < sz; i++)
            bytes[i] = uint8_t(gdbStubPrvHexByte(data + 2 * (a - addr + i)));
        return cpuMemOpExternal(s->cpu, bytes, a, uint_fast8_t(sz), true);
    });
    strcpy(s->pktBuf, ok ? "OK" : "E0e");
}

static const char* gdbStubPrvBreakWatch(stub* s, bool set, unsigned type, uint32_t addr, uint32_t len)
{
    if (type <= 1) {  // software and hardware breakpoints alike
        if (set) {
            if (s->numBp == MAX_BREAKPOINTS)
                return "E05";
            s->bp[s->numBp++].addr = addr;
            return "OK";
        }
        for (unsigned i = 0; i < s->numBp; i++) {
            if (s->bp[i].addr == addr) {
                s->bp[i] = s->bp[--s->numBp];
                return "OK";
            }
        }
        return "E05";
    }
    if (type > 4)
        return "E05";
    const bool read = type == 3 || type == 4, write = type == 2 || type == 4;
    if (set) {
        if (len > 63 || s->numWp == MAX_WATCHPOINTS)
            return "E05";
        StubWp& w = s->wp[s->numWp++];
        w.addr = addr;
        w.size = uint8_t(len);
        w.read = read;
        w.write = write;
        return "OK";
    }
    for (unsigned i = 0; i < s->numWp; i++) {
        const StubWp& w = s->wp[i];
        if (w.addr == addr && w.size == len && w.read == read && w.write == write) {
            s->wp[i] = s->wp[--s->numWp];
            return "OK";
        }
    }
    return "E05";
}

static bool gdbStubPrvStartsWith(const char* s, const char* prefix) { return !strncmp(s, prefix, strlen(prefix)); }

// Interprets the packet in pktBuf and leaves the reply there. Returns false
// when the packet resumed the target (no reply is sent).
static bool gdbStubPrvHandlePacket(stub* s)
{
    char* pkt = s->pktBuf;
    const char* p = pkt + 1;  // parse position after the packet letter
    const char* reply = nullptr;

    if (gdbStubPrvStartsWith(pkt, "qSupported"))
        reply = "PacketSize=1024";
    else if (gdbStubPrvStartsWith(pkt, "qAttached"))
        reply = "1";
    else if (!strcmp(pkt, "qSymbol::"))
        reply = "OK";
    else if (gdbStubPrvStartsWith(pkt, "qL") || gdbStubPrvStartsWith(pkt, "qTStatus") ||
             gdbStubPrvStartsWith(pkt, "qfThreadInfo") || pkt[0] == 'v' || !strcmp(pkt, "qC"))
        reply = "";
    else if (!strcmp(pkt, "qOffsets"))
        reply = "Text=0;Data=0;Bss=0";
    else if (pkt[0] == 'H')
        reply = "OK";
    else if (!strcmp(pkt, "?"))
        reply = s->stopReason;
    else if (!strcmp(pkt, "D")) {
        gdbStubPrvSendPacket(s, "OK", true);
        fputs("debugger detached\n", stderr);
        exit(0);
    } else if (pkt[0] == 'Z' || pkt[0] == 'z') {
        if (gdbStubPrvIsHex(*p)) {
            const unsigned type = gdbStubPrvHtoi(&p);
            if (*p == ',' && gdbStubPrvIsHex(*++p)) {
                const uint32_t addr = gdbStubPrvHtoi(&p);
                if (*p == ',' && gdbStubPrvIsHex(*++p)) {
                    const uint32_t len = gdbStubPrvHtoi(&p);
                    if (!*p)
                        reply = gdbStubPrvBreakWatch(s, pkt[0] == 'Z', type, addr, len);
                }
            }
        }
    } else if (pkt[0] == 'p') {
        if (gdbStubPrvIsHex(*p)) {
            const uint32_t reg = gdbStubPrvHtoi(&p);
            if (!*p && reg <= GDB_REG_CPSR) {
                char text[32];
                gdbStubPrvRegText(s, reg, text);
                strcpy(pkt, text);
                reply = pkt;
            }
        }
    } else if (!strcmp(pkt, "g")) {
        char* out = pkt;
        for (unsigned reg = 0; reg <= GDB_REG_CPSR; reg++)
            out = gdbStubPrvRegText(s, reg, out);
        reply = pkt;
    } else if (pkt[0] == 'P') {
        if (gdbStubPrvIsHex(*p)) {
            const uint32_t reg = gdbStubPrvHtoi(&p);
            if (*p == '=' && gdbStubPrvIsHex(*++p)) {
                const uint32_t v = gdbStubPrvSwap(gdbStubPrvHtoi(&p));
                if (!*p)
                    reply = gdbStubPrvSetReg(s, reg, v) ? "OK" : "E05";
            }
        }
    } else if (pkt[0] == 'M' || pkt[0] == 'm') {
        if (gdbStubPrvIsHex(*p)) {
            const uint32_t addr = gdbStubPrvHtoi(&p);
            if (*p == ',' && gdbStubPrvIsHex(*++p)) {
                const uint32_t len = gdbStubPrvHtoi(&p);
                if (pkt[0] == 'm' && !*p) {
                    gdbStubPrvMemRead(s, addr, len);
                    reply = pkt;
                } else if (pkt[0] == 'M' && *p == ':') {
                    const char* data = ++p;
                    while (gdbStubPrvIsHex(*p))
                        p++;
                    // 64-bit: a huge length must not wrap into a small digit count.
                    if (!*p && uint64_t(p - data) == 2 * uint64_t(len)) {
                        gdbStubPrvMemWrite(s, addr, len, data);
                        reply = pkt;
                    }
                }
            }
        }
    } else if (!strcmp(pkt, "s") || !strcmp(pkt, "c") || pkt[0] == 'S' || pkt[0] == 'C') {
        gdbStubPrvHtoi(&p);  // the signal number is ignored
        if (!*p) {
            gdbStubPrvSendRaw(s, "+", 1);
            s->runState = (pkt[0] == 's' || pkt[0] == 'S') ? RunStateSingleStep : RunstateRunning;
            return false;
        }
    } else {
        p = pkt;
    }

    if (!reply) {
        fprintf(stderr, "how do i respond to packet <<%s>>\n", p);
        reply = "";
    }
    if (reply != pkt)
        memmove(pkt, reply, strlen(reply) + 1);
    return true;
}

static void gdbStubPrvGetAndHandleCommands(stub* s)
{
    while (s->runState == RunStateStopped) {
        if (!gdbStubPrvGetPacket(s)) {
            gdbStubPrvSendPacket(s, "E01", true);
            continue;
        }
        if (gdbStubPrvHandlePacket(s))
            gdbStubPrvSendPacket(s, s->pktBuf, true);
    }
}

static void gdbStubPrvStop(stub* s)
{
    s->runState = RunStateStopped;
    gdbStubPrvSendPacket(s, s->stopReason, false);
    gdbStubPrvGetAndHandleCommands(s);
}

void gdbStubReportPc(stub* s, uint32_t pc, bool)
{
    if (s->sock < 0)
        return;
    switch (s->runState) {
    case RunStateSingleStep:
        strcpy(s->stopReason, "S05");
        break;
    case RunstateRunning: {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(s->sock, &fds);
        timeval tv{};
        const int r = select(s->sock + 1, &fds, nullptr, nullptr, &tv);
        if (r < 0 && errno != EINTR)
            gdbStubPrvDie("select fails: %d", errno);
        if (r > 0) {
            uint8_t c;
            const ssize_t n = recv(s->sock, &c, 1, 0);
            if (n != 1) {
                fprintf(stderr, "failed to receive one byte: %d %d\n", int(n), errno);
                abort();
            }
            if (c != 0x03) {
                fprintf(stderr, "RXed byte ('%c' 0x%02x) is not interrupt when only that is possible\n", c, c);
                abort();
            }
            strcpy(s->stopReason, "S02");
            break;
        }
        unsigned i = 0;
        while (i < s->numBp && s->bp[i].addr != pc)
            i++;
        if (i == s->numBp)
            return;
        strcpy(s->stopReason, "S05");
        break;
    }
    case RunStateStopped:
        break;
    }
    gdbStubPrvStop(s);
}

void gdbStubReportMemAccess(stub* s, uint32_t addr, uint_fast8_t sz, bool write)
{
    if (s->sock < 0 || s->runState != RunstateRunning)
        return;
    for (unsigned i = 0; i < s->numWp; i++) {
        const StubWp& w = s->wp[i];
        const bool overlaps = uint64_t(addr) < uint64_t(w.addr) + w.size && uint64_t(w.addr) < uint64_t(addr) + sz;
        if (overlaps && (write ? w.write : w.read)) {
            snprintf(s->stopReason, sizeof s->stopReason, "T05%swatch:%08x;",
                     w.read && w.write ? "a" : w.read ? "r" : "", (unsigned)w.addr);
            gdbStubPrvStop(s);
            return;
        }
    }
}

void gdbStubDebugBreakRequested(stub* s)
{
    if (s->sock < 0)
        return;
    strcpy(s->stopReason, "S05");
    s->runState = RunStateStopped;
}
