/*
 * Runs an Xvfb server as a child process and takes pictures of its screen through shell tools. The
 * constructor forks the server and learns its display number through a pipe; the stop step, shared
 * by the destructor and the failed start, ends and reaps the child.
 */
#include "tests/e2e/e2e_xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace e2e {

XServer::XServer()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
        ::dup2(fds[1], 3);                   // dup2 clears close-on-exec
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, read returns 0 once the child is gone, so a failed exec
    // ends the loop at once.
    std::string number;
    char ch = 0;
    pollfd ready{fds[0], POLLIN, 0};
    // A server that neither reports its display nor ends within 20 s is given up.
    while (m_pid > 0 && ::poll(&ready, 1, 20000) == 1 && ::read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    ::close(fds[0]);
    // Only a number closed by its newline counts: "12" and a newline give ":12", while a cut-off
    // "1" is discarded.
    if (!number.empty() && ch == '\n')
        m_display = ":" + number;
    else
        stop();
}

XServer::~XServer() { stop(); }

void XServer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Up to 500 waits of 10 ms give the server about 5 s to leave before SIGKILL.
    for (int i = 0; i < 500 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
        ::usleep(10000);
    // A child already reaped by the loop makes this return -1, not 0, so no signal goes to a freed
    // pid.
    if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

bool screenshot(const std::string& display, const std::filesystem::path& png)
{
    const std::filesystem::path xwd = png.string() + ".xwd";
    const std::string command = "xwd -root -silent -display " + display + " -out '" + xwd.string() +
                                "' && convert 'xwd:" + xwd.string() + "' '" + png.string() + "'";
    const bool ok = std::system(command.c_str()) == 0;
    std::error_code ec;
    // The error code overload keeps a missing dump, as after a failed xwd, from throwing.
    std::filesystem::remove(xwd, ec);
    return ok;
}

} // namespace e2e
