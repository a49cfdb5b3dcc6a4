/*
 * Starts Xvfb as a child process and learns its display number from a pipe; the destructor
 * terminates and reaps it.
 */
#include "tests/support/window_xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, a child that cannot start Xvfb ends the read at end of
    // file and the display stays empty.
    std::string number;
    char ch = 0;
    while (m_pid > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') {
        number += ch;
    }
    ::close(fds[0]);
    if (!number.empty()) {
        m_display = ":" + number;
    }
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}
