// Settings-menu callbacks that record their calls, for the menu's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/menu.h"

// Stands in for the menu's host side: all() builds callbacks that append a line to one shared
// record and answer from its fields. The lambdas capture nothing, so they reach that record
// through get(). A test sets the result fields, drives the menu, then checks calls or joined();
// entries pile up in call order until reset().
struct MenuFakes {
  std::vector<std::string> calls;  // "window", "vsync", "volume", "quit", "sizes", "switch 1", ...
  int versions_ready = 2;
  int remove_result = 0;
  int save_result = 0;
  std::string save_message =
      "Imported (1 slot): it becomes your save at the next start; the current one is kept "
      "as a backup.";
  int cheat_result = 1;
  std::vector<WindowSize> sizes = {{960, 540}, {1280, 720}, {1600, 900}};
  bool removal_makes_one_version = true;  // a done removal leaves one version ready

  static MenuFakes& get() {
    static MenuFakes f;
    return f;
  }
  // Assigns over the one instance, so references from get() stay valid while every field returns
  // to its initializer.
  void reset() { *this = MenuFakes{}; }
  std::string joined() const {
    std::string s;
    // The separator goes in only once s has text: "window" then "vsync" gives "window, vsync", and
    // no calls give an empty string.
    for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
    return s;
  }
  // Every slot filled.
  static MenuCallbacks all(int32_t flags = 0, int playing = 0) {
    MenuCallbacks cb;
    cb.window_mode = [] { get().calls.push_back("window"); };
    cb.vsync = [] { get().calls.push_back("vsync"); };
    cb.volume = [] { get().calls.push_back("volume"); };
    cb.quit = [] { get().calls.push_back("quit"); };
    cb.display_modes = [](WindowSize* out, int max) {
      get().calls.push_back("sizes " + std::to_string(max));
      // Returns how many sizes were written, never more than max: with the three default sizes and
      // max 2, out gets 960x540 and 1280x720 and the result is 2.
      int n = 0;
      for (const WindowSize& s : get().sizes)
        if (n < max) out[n++] = s;
      return n;
    };
    // Flags and playing version are fixed when all() runs, while the result fields are read at
    // each call, so a test can change those after installing the callbacks.
    cb.flags = flags;
    cb.playing_version = playing;
    cb.version_switch = [](int v) { get().calls.push_back("switch " + std::to_string(v)); };
    cb.versions_ready = [] { return get().versions_ready; };
    cb.game_import = [] { get().calls.push_back("import game"); };
    cb.version_removal = [](int v) {
      get().calls.push_back("remove " + std::to_string(v));
      // A later versions_ready call sees this change. A nonzero remove_result leaves the count
      // alone, as a failed removal would.
      if (get().remove_result == 0 && get().removal_makes_one_version) get().versions_ready = 1;
      return get().remove_result;
    };
    cb.save_import = [](char* message, uint64_t size) {
      get().calls.push_back("save import " + std::to_string(size));
      // Written whatever save_result is. Text longer than size - 1 characters is cut and still
      // terminated, and "%s" keeps percent signs in the message literal.
      std::snprintf(message, size, "%s", get().save_message.c_str());
      return get().save_result;
    };
    cb.save_export = [](char* message, uint64_t size) {
      get().calls.push_back("save export " + std::to_string(size));
      std::snprintf(message, size, "%s", get().save_message.c_str());
      return get().save_result;
    };
    cb.cheat = [](int kind) {
      get().calls.push_back("cheat " + std::to_string(kind));
      return get().cheat_result;
    };
    return cb;
  }
};

// What every menu test starts from: the menu closed and forgotten, default
// settings and bindings, key names, the host font, settings.ini in a
// temporary folder, no data folder, the fakes reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_state.h"
#include "host/datadir.h"
#include "host/fonts.h"
#include "host/settings.h"
#include "render/overlay.h"
#include "runtime/input_bindings.h"
#include "support/stand_in_fonts.h"

inline const char* menu_test_key_name(int scancode) {
  // Shared by all unnamed keys: the name returned for 200, "Key 200", is overwritten by the next
  // such call, so copy it to keep it.
  static char name[32];
  switch (scancode) {
    case 4:
      return "A";
    case 27:
      return "X";
    case 40:
      return "Return";
    case 58:
      return "F1";
    default:
      std::snprintf(name, sizeof name, "Key %d", scancode);
      return scancode > 0 ? name : "";
  }
}
inline int menu_test_key_code(const char*) { return 0; }

// The variables the menu and the data folder read; unset around every test
// (datadir_init sets the last two for the processes it starts).
inline const char* const kMenuTestVars[] = {"TRX_SETTINGS",    "TRX_SETTINGS_LAUNCHER", "TRX_LOG_TOUCH",
                                            "TRX_PICK_FOLDER", "TRX_SAVE_PICK",         "TRX_DATA_DIR",
                                            "TRX_DEFAULT_DIR", "TRX_DATADIR_ROOT",      "TRX_DATADIR_DEFAULT"};

// The menu's state is global to the process, so both SetUp and TearDown reset it. A derived
// fixture that overrides either must call this one too.
class MenuTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("trx-menu-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left; a folder that doesn't exist is no error. It
    // must come before the fonts are made inside.
    std::filesystem::remove_all(dir_);
    stand_in_fonts_make(dir_ / "fonts");
    setenv("TRX_CTRLUI_LOG", "0", 1);
    setenv("TRX_NO_DIALOGS", "1", 1);
    setenv("LANGUAGE", "en_US", 1);
    for (const char* v : kMenuTestVars) unsetenv(v);
#if TRX_TEST_HOOKS
    datadir_test_reset();
#endif
    menu_reset_for_tests();
    ctrlui_reset_for_tests();
    g_settings = Settings{};
    tweak_reset_for_tests();
    input_bindings_reset();
    input_stick_deadzone_percent_set(25);
    input_key_name_callbacks_set(menu_test_key_name, menu_test_key_code);
    settings_set_path((dir_ / "settings.ini").c_str());
    MenuFakes::get().reset();
    gl_frame_discard();
  }
  void TearDown() override {
    gl_frame_discard();
    menu_reset_for_tests();
    ctrlui_reset_for_tests();
    input_key_name_callbacks_set(nullptr, nullptr);
    input_bindings_reset();
    g_settings = Settings{};
    // Drops the path into the folder that is deleted below.
    settings_set_path("");
#if TRX_TEST_HOOKS
    datadir_test_reset();
#endif
    for (const char* v : kMenuTestVars) unsetenv(v);
    for (const char* v : {"TRX_CTRLUI_LOG", "LANGUAGE"}) unsetenv(v);
    stand_in_fonts_drop();
    std::filesystem::remove_all(dir_);
  }
  // Installs callbacks (all fakes unless given) and opens the menu; the log
  // of the opening goes to log_.
  void install(const MenuCallbacks& cb, int language = 1) { menu_set_callbacks(&cb, language); }
  void open() {
    ::testing::internal::CaptureStderr();
    // Captures only what menu_open prints; each open replaces log_.
    menu_open();
    log_ = ::testing::internal::GetCapturedStderr();
  }
  // Makes the row current: its tab, then the row.
  void select(int row) {
    // Row lists end at a negative entry. A row listed in several tabs selects the last of them;
    // one listed in none leaves the tab unchanged.
    for (int t = 0; t < kMenuTabCount; ++t)
      for (const int* r = kMenuTabs[t].rows; *r >= 0; ++r)
        if (*r == row) g_menu.tab = t;
    g_menu.selected = row;
  }
  std::string label(int row) {
    // The std::string result copies the text before this buffer goes out of scope.
    char text[512];
    return menu_row_label(row, text, sizeof text);
  }
  std::string value(int row) {
    char text[512];
    return menu_row_value(row, text, sizeof text);
  }
  std::string help(int row) {
    char text[2048];
    return menu_row_help(row, text, sizeof text);
  }
  std::filesystem::path dir_;
  std::string log_;
};
