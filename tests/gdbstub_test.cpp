// The debugger stub over a real TCP connection: the emulator runs in a child
// process (a bus with the guest in ROM, RAM at 0xA0000000, the real CPU), the
// test speaks the remote protocol to it byte by byte.
#include "CPU.h"
#include "child.h"
#include "RAM.h"
#include "ROM.h"
#include "guest.h"
#include "mem.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The body of the forked child: it builds the bus and runs the CPU for good, so the child never
// returns into the test code. RAM is 1 MiB from 0xA0000000 and starts as zeros, which the memory
// tests rely on.
[[noreturn]] void runTarget(int port)
{
    static std::vector<uint8_t> rom = guestImage("gdb_target");
    rom.resize(4096, 0xFF);
    static std::vector<uint32_t> ram(0x100000 / 4);
    ArmMem* mem = memInit();
    void* pieces[] = {rom.data()};
    const uint32_t sizes[] = {uint32_t(rom.size())};
    romInit(mem, 0, pieces, sizes, 1, RomWriteError);
    ramInit(mem, 0xA0000000, 0x100000, ram.data());
    ArmCpu* cpu = cpuInit(0, mem, true, false, port, 0x69052D06, 0x0B16A16A);
    for (;;)
        cpuCycle(cpu);
}

// SetUp forks the emulator, connects to its stub and takes the first stop reply, so each test
// starts with a target stopped at reset. TearDown kills the child unless wait() has already reaped
// it.
class GdbStub : public testing::Test {
protected:
    pid_t pid = -1;
    int sock = -1;
    int errFd = -1;  // the child's stderr: a file, so that its packet log never blocks it

    void SetUp() override
    {
        const int port = freeLoopbackPort();
        FILE* errFile = tmpfile();
        ASSERT_NE(errFile, nullptr);
        // tmpfile's file is deleted when it is closed, but the duplicate descriptor keeps it
        // usable for both processes after fclose.
        errFd = dup(fileno(errFile));
        fclose(errFile);
        pid = fork();
        if (pid == 0) {
            dup2(errFd, 2);
            runTarget(port);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The child needs time to start listening, so this retries up to 500 times, 10 ms apart,
        // about 5 seconds. Each try takes a new socket, since one whose connect failed cannot
        // portably be used again.
        for (int tries = 0; tries < 500; tries++) {
            sock = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
                break;
            close(sock);
            sock = -1;
            usleep(10000);
        }
        ASSERT_GE(sock, 0) << "the stub never listened";
        // With a 10 second limit on each receive, a silent stub makes a test fail instead of hang.
        timeval tv{10, 0};
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The checksum is the sum of the payload bytes: 0x53 + 0x30 + 0x35 = 0xB8.
        EXPECT_EQ(readRaw(7), "$S05#b8");  // the first stop, without an acknowledgement
    }
    void TearDown() override
    {
        if (sock >= 0)
            close(sock);
        // wait() sets pid to -1 after reaping. The test matters because kill with -1 would signal
        // every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(errFd);
    }

    // Collects exactly n bytes, since TCP may deliver a reply in pieces. The result is shorter if
    // the connection closes, fails or times out, so callers compare the content.
    std::string readRaw(size_t n)
    {
        std::string s;
        while (s.size() < n) {
            char buf[4096];
            // Asking for no more than is still missing leaves the bytes of the next reply in the
            // socket.
            const ssize_t r = recv(sock, buf, std::min(n - s.size(), sizeof buf), 0);
            if (r <= 0)
                break;
            s.append(buf, size_t(r));
        }
        return s;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test program.
    void sendRaw(const std::string& s) { ASSERT_EQ(send(sock, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
    static std::string framed(const std::string& payload)
    {
        // The checksum is the byte sum modulo 256 as two hex digits: "c" is 0x63 and becomes
        // "$c#63".
        uint8_t sum = 0;
        for (char c : payload)
            sum += uint8_t(c);
        char cs[4];
        snprintf(cs, sizeof cs, "#%02x", sum);
        return "$" + payload + cs;
    }
    // Reads "$payload#xx" (skipping a leading '+') and returns the payload.
    std::string readPacket(bool expectAck)
    {
        if (expectAck) {
            EXPECT_EQ(readRaw(1), "+");
        }
        std::string s = readRaw(1);
        EXPECT_EQ(s, "$");
        std::string payload;
        for (;;) {
            const std::string c = readRaw(1);
            // An empty read means a timeout or a closed connection and must end the loop too, or
            // it would never finish.
            if (c.empty() || c == "#")
                break;
            payload += c;
        }
        // Takes the two checksum digits off the stream, so that the next read starts at a new
        // reply. Their value is not compared here.
        readRaw(2);
        return payload;
    }
    std::string exchange(const std::string& payload)
    {
        sendRaw(framed(payload));
        return readPacket(true);
    }
    // Resumes with "c" or "s" and returns the next stop reply.
    std::string resume(const std::string& how)
    {
        sendRaw(framed(how));
        EXPECT_EQ(readRaw(1), "+");
        return readPacket(false);
    }
    uint32_t reg(unsigned n)
    {
        char p[8];
        snprintf(p, sizeof p, "p%x", n);
        // The stub sends the register's bytes in little-endian order: "0c000000" parses as
        // 0x0C000000 and the swap gives 0xC. The register number itself goes out in hex, so 15 is
        // "pf".
        return __builtin_bswap32(uint32_t(strtoul(exchange(p).c_str(), nullptr, 16)));
    }
    // Waits for the child to end; returns its exit status, or -signal.
    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        // Keeps TearDown from signalling or waiting for a process that has already been reaped.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    std::string stderrText()
    {
        std::string err;
        char buf[65536];
        ssize_t n;
        // pread leaves the file offset alone. The child shares that offset, so moving it would
        // change where its next log lines land.
        for (off_t at = 0; (n = pread(errFd, buf, sizeof buf, at)) > 0; at += n)
            err.append(buf, size_t(n));
        return err;
    }
};

TEST_F(GdbStub, QueriesAndRegisters)
{
    EXPECT_EQ(exchange("qSupported:multiprocess+;swbreak+"), "PacketSize=1024");
    EXPECT_EQ(exchange("qAttached"), "1");
    EXPECT_EQ(exchange("qSymbol::"), "OK");
    EXPECT_EQ(exchange("qOffsets"), "Text=0;Data=0;Bss=0");
    EXPECT_EQ(exchange("Hg0"), "OK");
    EXPECT_EQ(exchange("vMustReplyEmpty"), "");
    EXPECT_EQ(exchange("?"), "S05");
    // Framed by hand to check the raw bytes of an unsupported query: the acknowledgement, then an
    // empty packet with checksum 00.
    sendRaw("$qC#b4");
    EXPECT_EQ(readRaw(5), "+$#00");
    EXPECT_EQ(exchange("qXfer:unknown"), "");

    const std::string g = exchange("g");
    // 16 core registers of 8 digits, 8 floating-point registers of 24, then the floating-point
    // status and the CPSR of 8 each: 128 + 192 + 16 = 336.
    ASSERT_EQ(g.size(), 336u);
    EXPECT_EQ(g.substr(15 * 8, 8), "00000000");                 // pc at reset
    EXPECT_EQ(g.substr(16 * 8, 24), std::string(24, '0'));      // f0
    EXPECT_EQ(g.substr(336 - 8), "d3000000");                   // CPSR: SVC, I and F
    // Register numbers are hex: 0x10 is f0, 0x18 the floating-point status and 0x19 the CPSR.
    EXPECT_EQ(exchange("p10"), std::string(24, '0'));
    EXPECT_EQ(exchange("p18"), "00000000");
    EXPECT_EQ(exchange("p19"), "d3000000");
    EXPECT_EQ(exchange("p1a"), "");  // register 26 does not exist

    EXPECT_EQ(exchange("P3=78563412"), "OK");
    EXPECT_EQ(reg(3), 0x12345678u);
    EXPECT_EQ(exchange("Pf=08000000"), "OK");
    EXPECT_EQ(reg(15), 8u);
    EXPECT_EQ(exchange("p19"), "d3000000");
    EXPECT_EQ(exchange("Pf=0a000000"), "E05");  // ARM state: bit 1 would stop the CPU
    EXPECT_EQ(reg(15), 8u);
    EXPECT_EQ(exchange("P19=d3000060"), "OK");  // Z and C set
    EXPECT_EQ(exchange("p19"), "d3000060");
    EXPECT_EQ(exchange("P19=c5000000"), "E05");  // mode 5 does not exist
    // The floating-point registers read as zero but refuse a write.
    EXPECT_EQ(exchange("P10=00000000"), "E05");
    EXPECT_EQ(exchange("P3"), "");  // no '=': malformed
    EXPECT_NE(stderrText().find("how do i respond to packet <<>>\n"), std::string::npos);
}

TEST_F(GdbStub, MemoryReadsAndWritesInAlignedPieces)
{
    EXPECT_EQ(exchange("m0,c"), "0000a0e3" "0a12a0e3" "010080e2");  // the guest's first words
    // Five bytes from an odd address cross a word boundary. The reads that follow check that the
    // bytes on either side stay zero.
    EXPECT_EQ(exchange("Ma0000001,5:0102030405"), "OK");
    EXPECT_EQ(exchange("ma0000000,8"), "0001020304050000");
    EXPECT_EQ(exchange("ma0000003,5"), "0304050000");
    EXPECT_EQ(exchange("m40000000,4"), "E01");  // nothing mapped: an error, not invented bytes
    EXPECT_EQ(exchange("ma00ffffe,4"), "0000");  // stops at the end of RAM
    EXPECT_EQ(exchange("M40000000,1:ff"), "E0e");
    // Doubled in 32 bits, 0x80000001 wraps to 2, just the number of digits given, so a length
    // check done that way would accept this packet.
    EXPECT_EQ(exchange("Ma0000000,80000001:00"), "");  // length and data disagree
    EXPECT_EQ(exchange("Ma0000000,2:123"), "");
    // Unchanged memory shows that the refused writes stored nothing.
    EXPECT_EQ(exchange("ma0000000,8"), "0001020304050000");
}

TEST_F(GdbStub, BreakpointsWatchpointsAndStepping)
{
    // Setting the same breakpoint twice counts twice: the first removal leaves it active, the
    // second clears it and a third is an error.
    EXPECT_EQ(exchange("Z0,8,4"), "OK");
    EXPECT_EQ(exchange("Z0,8,4"), "OK");
    EXPECT_EQ(exchange("z0,8,4"), "OK");  // one of the two remains
    EXPECT_EQ(resume("c"), "S05");
    EXPECT_EQ(reg(15), 8u);
    EXPECT_EQ(resume("s"), "S05");
    EXPECT_EQ(reg(15), 0xCu);
    EXPECT_EQ(exchange("z0,8,4"), "OK");
    EXPECT_EQ(exchange("z0,8,4"), "E05");

    // Fills all 16 breakpoint places with distinct addresses, since i is appended in decimal to a
    // hex string: 0x1000 to 0x1009, then 0x10010 to 0x10015. The next one must be refused, while
    // the watchpoints below still fit.
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(exchange("Z1,100" + std::to_string(i) + ",4"), "OK");
    EXPECT_EQ(exchange("Z1,2000,4"), "E05");
    EXPECT_EQ(exchange("Z2,1000,64"), "E05");  // 100 bytes
    EXPECT_EQ(exchange("Z5,0,4"), "E05");
    EXPECT_EQ(exchange("Z2,a0000000"), "");

    EXPECT_EQ(exchange("Z3,a0000000,4"), "OK");  // a read watchpoint: the guest only stores
    // Watches only the last byte of the word that the guest stores at 0xA0000000. The overlap is
    // enough for a hit, and the reply names the watched address, not the store's.
    EXPECT_EQ(exchange("Z2,a0000003,1"), "OK");
    EXPECT_EQ(resume("c"), "T05watch:a0000003;");
    EXPECT_EQ(reg(15), 0xCu);  // stopped before the store executes
    EXPECT_EQ(exchange("z2,a0000003,1"), "OK");
    EXPECT_EQ(exchange("Z4,a0000002,2"), "OK");
    EXPECT_EQ(resume("c"), "T05awatch:a0000002;");
}

TEST_F(GdbStub, InterruptByteStopsARunningTarget)
{
    sendRaw(framed("c"));
    EXPECT_EQ(readRaw(1), "+");
    usleep(50000);
    // The interrupt is a bare byte outside any packet, so no '+' comes before the stop reply,
    // which reports signal 2 (SIGINT).
    sendRaw("\x03");
    EXPECT_EQ(readPacket(false), "S02");
    EXPECT_GT(reg(0), 0u);
}

TEST_F(GdbStub, PacketBufferGrowsAndIsBounded)
{
    // With the leading X the payloads are 4095, 4096, 4097 and 9001 bytes, on both sides of 4096
    // and well past it. The empty reply means an unsupported packet that was received whole.
    for (size_t n : {4094u, 4095u, 4096u, 9000u})
        EXPECT_EQ(exchange("X" + std::string(n, 'a')), "") << n;
    EXPECT_EQ(exchange("X" + std::string(70000, 'a')), "E01");  // dropped
    // 0x1000 bytes take 0x2000 hex digits. This and the next exchange show that the stub still
    // works after dropping a packet.
    EXPECT_EQ(exchange("ma0000000,1000"), std::string(0x2000, '0'));
    EXPECT_EQ(exchange("?"), "S05");
    EXPECT_NE(stderrText().find("debugger packet longer than 65536 bytes dropped\n"), std::string::npos);
}

TEST_F(GdbStub, DetachRepliesAndExitsZero)
{
    sendRaw(framed("D"));
    EXPECT_EQ(readPacket(true), "OK");
    EXPECT_EQ(wait(), 0);
    EXPECT_NE(stderrText().find("debugger detached\n"), std::string::npos);
}

TEST_F(GdbStub, LostConnectionAborts)
{
    close(sock);
    // Marks the socket as closed, so that TearDown does not close the same descriptor number
    // again.
    sock = -1;
    EXPECT_EQ(wait(), -SIGABRT);
    EXPECT_NE(stderrText().find("debugger connection was closed\n"), std::string::npos);
}

TEST_F(GdbStub, StrayByteWhileRunningAborts)
{
    sendRaw(framed("c"));
    EXPECT_EQ(readRaw(1), "+");
    // While the target runs, the stub accepts only the interrupt byte 0x03; anything else must end
    // it with SIGABRT.
    sendRaw("x");
    EXPECT_EQ(wait(), -SIGABRT);
    EXPECT_NE(stderrText().find("RXed byte ('x' 0x78) is not interrupt when only that is possible\n"),
              std::string::npos);
}

}  // namespace
