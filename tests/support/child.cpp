/*
 * Starts a program with its output redirected into two pipes and gathers both until they close or
 * time runs out, then reaps the child and reports how it ended. Two small helpers count text in
 * such output and find a port for a program to listen on.
 */
#include "child.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSec,
                     const std::string& termOn)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) || pipe(errPipe))
        abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        close(outPipe[0]);
        close(errPipe[0]);
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    // While the parent held these write ends, the pipes would never report end of file and the
    // loop would last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);

    ChildResult r{};
    const time_t deadline = time(nullptr) + timeoutSec;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    bool termSent = false;
    while (open > 0) {
        const int left = int(deadline - time(nullptr));
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, left * 1000) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
                // Searches everything received so far, so a text split between two reads is still
                // found; termSent keeps the signal from being repeated.
                if (!termOn.empty() && !termSent && r.err.find(termOn) != std::string::npos) {
                    kill(pid, SIGTERM);
                    termSent = true;
                }
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

size_t countOf(const std::string& s, const std::string& what)
{
    // The search resumes one character further on, so overlapping matches count: "aa" stands twice
    // in "aaa".
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

int freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);  // port 0: the kernel picks one
    socklen_t len = sizeof sa;
    // Reads back the port the kernel chose, which is in network byte order.
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    close(s);
    return ntohs(sa.sin_port);
}
