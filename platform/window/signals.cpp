// Termination signals, delivered to the program as window-layer messages on the UI thread.
// The handler only writes the signal's number to a pipe (all it may safely do); a watcher thread
// reads it and posts it in order with the program's own messages.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/window/window.h"
#include "platform/window/window_core.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr unsigned char kStopWatching = 0;  // no signal has the number 0

std::mutex s_mutex;  // install and remove
std::thread s_watcher;
int s_pipe[2] = {-1, -1};
std::atomic<int> s_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

extern "C" void lf_onTerminationSignal(int signal) {
  // The exit is under way already: a second signal means "now".
  if (s_received.fetch_add(1) > 0) ::_exit(1);
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
  errno = saved;
}

void lf_watch(int fd) {
  for (;;) {
    unsigned char number = kStopWatching;
    const ssize_t n = ::read(fd, &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || number == kStopWatching) return;
    const int signal = number;
    detail::postFunction([signal] { detail::dispatchTerminate(signal); });
  }
}

void lf_setAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

bool installTerminationSignals() {
  std::lock_guard lock(s_mutex);
  if (s_watcher.joinable()) return true;
  if (::pipe2(s_pipe, O_CLOEXEC) != 0) return false;
  ::fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);  // the handler never blocks
  s_received = 0;
  s_watcher = std::thread(lf_watch, s_pipe[0]);
  lf_setAction(lf_onTerminationSignal);
  return true;
}

void removeTerminationSignals() {
  std::lock_guard lock(s_mutex);
  if (!s_watcher.joinable()) return;
  lf_setAction(SIG_DFL);
  const unsigned char stop = kStopWatching;
  while (::write(s_pipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  s_watcher.join();
  ::close(s_pipe[0]);
  ::close(s_pipe[1]);
  s_pipe[0] = s_pipe[1] = -1;
}

}  // namespace platform
