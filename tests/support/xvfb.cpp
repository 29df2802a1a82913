/*
 * Starts an Xvfb child process, reads the display number it picked from a pipe, then tries its
 * socket until a connection succeeds. The display string is set only after both steps, so it
 * doubles as the success flag. One deadline covers both waits. The destructor ends and reaps the
 * child, also after a failed start. Use() changes the environment of the whole process, so call it
 * before a library reads those variables.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace diascope::fixtures {

namespace {

constexpr int kStartMilliseconds = 30000;

// Monotonic time, so that setting the wall clock can neither stretch nor cut short the deadline.
double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Whether the server's local socket takes a connection.
bool Accepts(const std::string& number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + number;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

Xvfb::Xvfb(const std::string& screen) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // -noreset: the server keeps its state when the last client goes.
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
                                "-noreset", "-br",  "-screen",  "0",   screen};
  pid_ = fork();
  if (pid_ == 0) {
    // The server writes its display number to the pipe once it is ready.
    fcntl(ready[1], F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Not exit(): that would run the exit handlers and flush the stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // While the parent held this end, a child that died early would never give end of file, and the
  // loop below would wait out the whole deadline.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    error_ = "no process";
    return;
  }
  std::string number;
  const double deadline = NowMs() + kStartMilliseconds;
  // The newline marks the number as complete; without it the first digit of "12" could pass for
  // display 1.
  while (number.empty() || number.back() != '\n') {
    pollfd p{ready[0], POLLIN, 0};
    const int left = static_cast<int>(deadline - NowMs());
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char c;
    if (read(ready[0], &c, 1) != 1) break;
    number += c;
  }
  close(ready[0]);
  if (number.empty() || number.back() != '\n') {
    error_ = "Xvfb did not start (is it installed?)";
    return;
  }
  number.pop_back();
  // Ready by its own word; still, wait (boundedly) for the socket to answer.
  while (!Accepts(number)) {
    if (NowMs() > deadline) {
      error_ = "Xvfb :" + number + " accepts no connections";
      return;
    }
    usleep(10000);
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  // Without a child pid_ is -1, and kill(-1) would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

void Xvfb::Use() const {
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XAUTHORITY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
}

}  // namespace diascope::fixtures
