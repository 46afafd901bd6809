/*
 * Turns the loss of the X connection into an immediate process exit. Two routes lead into
 * display_lost_exit: Xlib's I/O error handler and a thread that polls the connection's descriptor;
 * display_watch_start sets up both, and only for an X11 window. The pipe in g_stop lets
 * display_watch_stop wake that thread, which has to be joined before the pipe is closed.
 * display_check_window takes the same exit from its caller's thread.
 */
#include "host/display_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Never destroyed: an exit while it runs must not end in std::terminate.
std::thread* g_watch = nullptr;
int g_stop[2] = {-1, -1};
// Set by the first thread to reach the exit and never cleared; later ones park in pause.
std::atomic<bool> g_exiting{false};

int io_error(Display*) { display_lost_exit(); }

void watch(int fd, int stop) {
  // Only POLLRDHUP is requested, so X events waiting to be read do not wake the thread; poll
  // reports POLLHUP, POLLERR and POLLNVAL unasked.
  pollfd p[2] = {{fd, POLLRDHUP, 0}, {stop, POLLIN, 0}};
  for (;;) {
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop pipe comes first: a stop that coincides with a hangup ends the thread, not the
    // process.
    if (p[1].revents != 0 || (p[0].revents & POLLNVAL) != 0) return;
    if ((p[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) display_lost_exit();
  }
}

}  // namespace

void display_lost_exit() {
  if (g_exiting.exchange(true)) {
    for (;;) pause();  // the other thread is ending the process
  }
  const ssize_t n = write(2, kDisplayLostLine, std::strlen(kDisplayLostLine));
  (void)n;
  // _exit skips atexit handlers and static destructors, which exit would run.
  _exit(1);
}

void display_watch_start(SDL_Window* window) {
  if (window == nullptr || g_watch != nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using IoHandler = int (*)(Display*);
  auto set_io_handler = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  auto connection_number = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XConnectionNumber"));
  dlclose(x11);  // SDL keeps it loaded
  if (set_io_handler == nullptr || connection_number == nullptr) return;
  set_io_handler(io_error);
  const int fd = connection_number(info.info.x11.display);
  if (fd < 0 || pipe2(g_stop, O_CLOEXEC) != 0) return;
  g_watch = new std::thread(watch, fd, g_stop[0]);
}

void display_watch_stop() {
  if (g_watch == nullptr) return;
  const char c = 0;
  const ssize_t n = write(g_stop[1], &c, 1);
  (void)n;
  g_watch->join();
  delete g_watch;
  g_watch = nullptr;
  close(g_stop[0]);
  close(g_stop[1]);
  g_stop[0] = g_stop[1] = -1;
}

void display_check_window(SDL_Window* window, uint32_t window_id) {
  if (window != nullptr && SDL_GetWindowFromID(window_id) != window) display_lost_exit();
}
