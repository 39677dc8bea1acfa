// A stock gdb-multiarch attached to a real program: the PXA27x test program
// running the gdb_target guest.
#include "child.h"
#include "guest.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The shell's exit status tells whether gdb-multiarch is on the path; its output is discarded.
bool haveGdb() { return system("command -v gdb-multiarch >/dev/null 2>&1") == 0; }

TEST(GdbClient, AttachBreakStepWatchAndDetach)
{
    if (!haveGdb())
        GTEST_SKIP() << "gdb-multiarch is not installed (scripts/test.sh installs it)";
    // The port is chosen before the fork because the emulator's arguments and the gdb script both
    // need it.
    const std::string port = std::to_string(freeLoopbackPort());
    const std::string rom = guestPath("gdb_target");
    char errPath[] = "/tmp/orvex-gdb-e2e-XXXXXX";
    const int errFd = mkstemp(errPath);
    ASSERT_GE(errFd, 0);

    // The emulator, waiting for the debugger on the port.
    const char* argv[] = {NULL_PROGRAM_PXA27X, "-r", rom.c_str(), "-g", port.c_str(), nullptr};
    const pid_t emu = fork();
    if (emu == 0) {
        // The emulator's log goes to the temporary file, which the parent reads once the process
        // has ended.
        dup2(errFd, 2);
        // The dummy drivers let SDL start without a display or a sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execv(argv[0], const_cast<char**>(argv));
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test, and status 127 then fails the final check.
        _exit(127);
    }

    const std::string script = std::string("/tmp/orvex-gdb-e2e-") + port + ".gdb";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // gdb numbers the printed values $1 to $6 in script order, so adding or moving a print shifts
    // the expected strings below. The connect timeout gives the emulator time to open its port.
    fprintf(f,
            "set architecture arm\n"
            "set remotetimeout 30\n"
            "set tcp connect-timeout 30\n"
            "target remote 127.0.0.1:%s\n"
            "print/x $pc\n"
            "break *0xc\n"
            "continue\n"
            "print/x $pc\n"
            "print $r0\n"
            "stepi\n"
            "print/x $pc\n"
            "set $r3 = 0x1234abcd\n"
            "print/x $r3\n"
            "x/3wx 0\n"
            "set {int}0xa0000010 = 0x55aa\n"
            "x/1wx 0xa0000010\n"
            "delete\n"
            "watch *(int*)0xa0000000\n"
            "continue\n"
            "print/x $pc\n"
            "delete\n"
            "detach\n",
            port.c_str());
    fclose(f);
    // With -nx no user start-up file can change the output, and -batch makes gdb quit after the
    // script.
    const ChildResult gdb = runChild({"/usr/bin/env", "gdb-multiarch", "-batch", "-nx", "-x", script}, {}, 60);

    int status = 0;
    // Allows the emulator about 10 seconds (100 times 0.1 s) to end by itself after the detach.
    // Once it has been reaped here, the next waitpid returns -1, not 0, so the kill is skipped and
    // status keeps its value.
    for (int i = 0; i < 100 && waitpid(emu, &status, WNOHANG) == 0; i++)
        usleep(100000);
    if (waitpid(emu, &status, WNOHANG) == 0) {
        kill(emu, SIGKILL);
        waitpid(emu, &status, 0);
    }
    std::string err;
    char buf[65536];
    lseek(errFd, 0, SEEK_SET);  // the child's writes moved the shared offset
    for (ssize_t n; (n = read(errFd, buf, sizeof buf)) > 0;)
        err.append(buf, size_t(n));
    close(errFd);
    unlink(errPath);
    unlink(script.c_str());

    SCOPED_TRACE("gdb said:\n" + gdb.out + gdb.err);
    EXPECT_EQ(gdb.exitStatus, 0);
    // The stepped store has already put 1 in RAM when the watchpoint is set, so the next round of
    // the loop changes it to 2. Execution then stands at 0x10, just after the store at 0xc.
    const char* expected[] = {
        "$1 = 0x0",                  // stopped at the reset address
        "Breakpoint 1, 0x0000000c",  // the store in the loop
        "$2 = 0xc",
        "$3 = 1",                    // r0 counted once
        "$4 = 0x10",                 // one instruction later
        "$5 = 0x1234abcd",
        "0x0:\t0xe3a00000\t0xe3a0120a\t0xe2800001",
        "0xa0000010:\t0x000055aa",
        "Hardware watchpoint 2: *(int*)0xa0000000",
        "Old value = 1",             // the stub stops before the store; gdb steps over it
        "New value = 2",
        "$6 = 0x10",
        "[Inferior 1 (Remote target) detached]",
    };
    // Each string is searched for in the whole output, so the order of the lines is not checked.
    for (const char* line : expected)
        EXPECT_NE(gdb.out.find(line), std::string::npos) << "missing: " << line;
    // A failed exec (127) and the SIGKILL above both fail here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "emulator status " << status;
    EXPECT_NE(err.find("debugger detached\n"), std::string::npos) << err.substr(0, 2000);
}

}  // namespace
