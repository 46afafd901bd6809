// Message-box helpers shared by the dialogs of the data folder and import.
#include "host/dialogs.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/datadir.h"
#include "host/window.h"
#include "runtime/log.h"

namespace {

// The box font's characters average about 7 pixels; the estimate leaves room
// for a wider font and for the box's own margins.
constexpr int kCharWidthEstimate = 9;
constexpr int kBoxMargin = 80;
constexpr int kMinColumns = 20;

// ---- Signals while a dialog is open ----------------------------------------

int g_scope_depth = 0;
struct sigaction g_saved_int, g_saved_term;
volatile sig_atomic_t g_in_dialog = 0;
volatile pid_t g_program_pid = 0;
volatile pid_t g_child = 0;

void write_all(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void end_by_signal(int signal) {
  // A forked box inherits this handler; it only ends itself.
  if (getpid() == g_program_pid) {
    write_all(signal == SIGINT ? "dialog: interrupted (SIGINT) while a dialog was open; quitting\n"
                               : "dialog: SIGTERM while a dialog was open; quitting\n");
    if (g_child > 0) kill(g_child, SIGTERM);
  }
  _exit(kExitFailure);
}

// In the child of a fork made while a dialog is open (SDL shows its message
// boxes from one): the child ends with the program.
void child_after_fork() {
  if (g_in_dialog == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_program_pid) _exit(kExitFailure);
}

}  // namespace

DialogSignalScope::DialogSignalScope() {
  static std::once_flag at_fork;
  std::call_once(at_fork, [] { pthread_atfork(nullptr, nullptr, child_after_fork); });
  if (g_scope_depth++ > 0) return;
  g_program_pid = getpid();
  g_child = 0;
  struct sigaction sa {};
  sa.sa_handler = end_by_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &g_saved_int);
  sigaction(SIGTERM, &sa, &g_saved_term);
  g_in_dialog = 1;
}

DialogSignalScope::~DialogSignalScope() {
  if (--g_scope_depth > 0) return;
  g_in_dialog = 0;
  g_child = 0;
  sigaction(SIGINT, &g_saved_int, nullptr);
  sigaction(SIGTERM, &g_saved_term, nullptr);
}

void dialog_signal_child(pid_t pid) { g_child = pid; }

// ---- Text that fits ----------------------------------------------------------

std::string dialog_wrap_text(const char* text, int columns) {
  const size_t width = static_cast<size_t>(std::max(columns, 2));
  const std::string all = text != nullptr ? text : "";
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(all.find('\n', start), all.size());
    const std::string line = all.substr(start, end - start);
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    // Every piece of the line keeps its indent, while that leaves room.
    const std::string lead(indent <= width / 2 ? indent : 0, ' ');
    std::string current = lead;
    bool has_word = false;
    for (size_t pos = indent; pos < line.size();) {
      size_t word_end = line.find(' ', pos);
      if (word_end == std::string::npos) word_end = line.size();
      std::string word = line.substr(pos, word_end - pos);
      pos = word_end + 1;
      if (word.empty()) continue;
      if (has_word && current.size() + 1 + word.size() > width) {
        out += current + '\n';
        current = lead;
        has_word = false;
      }
      if (has_word) current += ' ';
      // A word longer than a line is cut.
      while (current.size() + word.size() > width) {
        const size_t room = width - current.size();
        out += current + word.substr(0, room) + '\n';
        word.erase(0, room);
        current = lead;
      }
      current += word;
      has_word = true;
    }
    out += current;
    if (end >= all.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

int dialog_box_columns_for_width(int width) {
  return std::clamp((width - kBoxMargin) / kCharWidthEstimate, kMinColumns, kDialogMaxColumns);
}

int dialog_box_columns(SDL_Window* parent) {
  int display = parent != nullptr ? SDL_GetWindowDisplayIndex(parent) : 0;
  if (display < 0) display = 0;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) return dialog_box_columns_for_width(640);
  return dialog_box_columns_for_width(usable.w);
}

int dialog_show_message_box(const SDL_MessageBoxData* box, int* button) {
  SDL_MessageBoxData fitted = *box;
  // SDL's X11 box over a parent window lands off its centre by the window's
  // position, past the screen's edge; without one it is centred on the
  // first display.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) fitted.window = nullptr;
  const std::string text = dialog_wrap_text(box->message, dialog_box_columns(fitted.window));
  fitted.message = text.c_str();
  // Without a display SDL's zenity fallback fails in a way that reads as a
  // closed box: such a box is not shown.
  DialogSignalScope scope;
  const int shown = window_display_named() != nullptr ? SDL_ShowMessageBox(&fitted, button)
                                                      : SDL_SetError("no display to show it on");
  // Whatever the caller then takes as the answer, the player's text is not lost.
  if (shown != 0)
    log_printf("dialog: the box \"%s\" cannot be shown (%s); its text:\n%s\n", box->title != nullptr ? box->title : "",
               SDL_GetError(), box->message != nullptr ? box->message : "");
  return shown;
}

int dialog_show_simple_message_box(Uint32 flags, const char* title, const char* text, SDL_Window* parent) {
  const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                    0, "OK"};
  SDL_MessageBoxData box{};
  box.flags = flags;
  box.window = parent;
  box.title = title;
  box.message = text;
  box.numbuttons = 1;
  box.buttons = &ok;
  return dialog_show_message_box(&box, nullptr);
}

void dialog_pump_events() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);
  SDL_FlushEvents(SDL_TEXTEDITING_EXT, SDL_TEXTEDITING_EXT);
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  SDL_FlushEvents(SDL_FINGERDOWN, SDL_MULTIGESTURE);
  SDL_Event events[64];
  int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  for (int i = 0; i < n; ++i) {
    Uint32 t = events[i].type;
    if (t == SDL_JOYDEVICEADDED || t == SDL_JOYDEVICEREMOVED || t == SDL_CONTROLLERDEVICEADDED ||
        t == SDL_CONTROLLERDEVICEREMOVED)
      SDL_PushEvent(&events[i]);
  }
}

int datadir_missing_dialog(const char* path) {
  if (dialog_disabled()) {
    // The folder itself is named by the log line before this one.
    log_printf("dialog (TRX_NO_DIALOGS): data folder missing -> use the default\n");
    return 0;
  }
  std::string text = std::string("The data folder\n") + path +
                     "\nis not available (an SD card or drive removed?). Nothing was deleted.\n\n"
                     "Use the default folder for this run (its own saves and game files), or quit and make the "
                     "folder available again.";
  const SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Quit"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Use the default folder for this run"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.title = "TesseraRealms: data folder not found";
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int chosen = 0;
  if (dialog_show_message_box(&box, &chosen) != 0) return 0;
  dialog_pump_events();
  return chosen == 1 ? 1 : 0;
}
