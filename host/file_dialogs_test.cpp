/*
 * Runs the dialogs against a shell script that takes zenity's place at the front of PATH.
 * Environment variables carry the script's answer in and name the file where it leaves its
 * arguments, so a test can check both the command line and the path handed back. The fixture sets
 * up the script, the PATH and an empty SDL event queue, and its show and args helpers do the call
 * and read the arguments. The last tests go through the folder picker and the message box instead.
 */
#include "host/file_dialogs.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/import.h"
#include "support/import_fixtures.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A zenity stand-in: writes its arguments one a line, complains on standard
// error as the real one does here, waits a little and answers
// FAKE_ZENITY_ANSWER (exit 0), or cancels (exit 1) without one.
constexpr const char* kFakeZenity =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_ZENITY_ARGS\"\n"
    "echo '(zenity:1): dconf-WARNING **: failed to commit changes to dconf' >&2\n"
    "sleep 0.1\n"
    "if [ -n \"$FAKE_ZENITY_ANSWER\" ]; then printf '%s\\n' \"$FAKE_ZENITY_ANSWER\"; exit 0; fi\n"
    "exit 1\n";

// The marker text tells a null path from a callback that did not run, which leaves the optional
// empty.
void remember(void* user, const char* path) {
  auto* out = static_cast<std::optional<std::string>*>(user);
  *out = path != nullptr ? std::string(path) : std::string("<cancelled>");
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_ / "bin";
    fs::create_directories(bin_);
    write_file(bin_ / "zenity", kFakeZenity);
    fs::permissions(bin_ / "zenity", fs::perms::owner_all);
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder because the script itself needs sleep from it.
    setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    setenv("FAKE_ZENITY_ARGS", (tmp_ / "args").c_str(), 1);
    unsetenv("FAKE_ZENITY_ANSWER");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("FAKE_ZENITY_ARGS");
    unsetenv("FAKE_ZENITY_ANSWER");
    // Set again because the picker test unsets it; tests that run later in this process then get
    // no real dialogs.
    setenv("TRX_NO_DIALOGS", "1", 1);
    // Drops the quit event that a test may have left in the queue.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // Returns the path or "<cancelled>" and leaves what the call wrote to standard error in log_,
  // replacing the previous call's. The address of a local can be passed since the dialog call runs
  // the callback before it returns.
  std::string show(FileDialogKind kind, const char* title, const FileDialogFilter* filters, int count,
                   const char* location) {
    std::optional<std::string> got;
    ::testing::internal::CaptureStderr();
    file_dialog_show(kind, title, filters, count, location, remember, &got);
    log_ = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(got.has_value()) << "the callback did not run";
    return got.value_or("");
  }
  // The program name is not among them: "$@" starts at the first argument after it.
  std::vector<std::string> args() {
    std::vector<std::string> lines;
    std::istringstream in(read_file(tmp_ / "args"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  TempFolder tmp_;
  fs::path bin_;
  std::string saved_path_, log_;
};

// Spaces and UTF-8 bytes in the path must come back unchanged, and the start folder gains its
// slash.
TEST_F(FileDialogs, FolderDialog) {
  setenv("FAKE_ZENITY_ANSWER", "/home/player/My Games/Tessera Realms \xc3\xa9", 1);
  EXPECT_EQ(show(FileDialogKind::kFolder, "Choose", nullptr, 0, "/home/player"),
            "/home/player/My Games/Tessera Realms \xc3\xa9");
  EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--title=Choose", "--directory",
                                              "--filename=/home/player/"}));
  EXPECT_EQ(log_, "");  // zenity's own complaints are not passed on
}

TEST_F(FileDialogs, OpenAndSaveDialogs) {
  const FileDialogFilter open_filters[] = {{"Save (save.bin or .zip)", "bin;zip"}, {"All files", "*"}};
  setenv("FAKE_ZENITY_ANSWER", "/tmp/save.zip", 1);
  // A null title and a null location must add no option at all, so the filters follow the first
  // argument directly.
  EXPECT_EQ(show(FileDialogKind::kOpenFile, nullptr, open_filters, 2, nullptr), "/tmp/save.zip");
  EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--file-filter=Save (save.bin or .zip) | *.bin *.zip",
                                              "--file-filter=All files | *"}));
  const FileDialogFilter save_filters[] = {{"Save", "bin"}};
  setenv("FAKE_ZENITY_ANSWER", "/tmp/out/save.bin", 1);
  // For a save dialog the location is a suggested file name and gets no slash.
  EXPECT_EQ(show(FileDialogKind::kSaveFile, "Export", save_filters, 1, "save.bin"), "/tmp/out/save.bin");
  EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--title=Export", "--save", "--confirm-overwrite",
                                              "--filename=save.bin", "--file-filter=Save | *.bin"}));
}

TEST_F(FileDialogs, CancelAndNoProgram) {
  // With no answer set the script exits with 1, which is how a cancel looks.
  EXPECT_EQ(show(FileDialogKind::kFolder, nullptr, nullptr, 0, nullptr), "<cancelled>");
  // PATH now names a folder that the test has not made, so the spawn itself fails with "No such
  // file or directory".
  setenv("PATH", (tmp_ / "empty").c_str(), 1);
  EXPECT_EQ(show(FileDialogKind::kFolder, nullptr, nullptr, 0, nullptr), "<cancelled>");
  EXPECT_EQ(log_,
            "dialog: the folder dialog needs zenity, which cannot be started (No such file or directory); "
            "cancelled\n");
}

TEST_F(FileDialogs, AQuitMeanwhileIsPushedBackAfter) {
  setenv("FAKE_ZENITY_ANSWER", "/x", 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Both requests are queued before the dialog opens; its loop takes them together and puts a
  // single one back.
  SDL_PushEvent(&quit);
  SDL_PushEvent(&quit);
  EXPECT_EQ(show(FileDialogKind::kFolder, nullptr, nullptr, 0, nullptr), "/x");
  // With a null buffer SDL counts the matching events and leaves them queued.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
}

TEST_F(FileDialogs, ImportPickerStartsAtHome) {
  unsetenv("TRX_NO_DIALOGS");
  unsetenv("TRX_NO_ERROR_BOX");
  const char* home = std::getenv("HOME");
  setenv("FAKE_ZENITY_ANSWER", "/games/files", 1);
  char out[2048];
  EXPECT_EQ(import_pick_folder(out), 1);
  EXPECT_STREQ(out, "/games/files");
  if (home != nullptr) {
    // A folder dialog adds no filters, so the start folder is the last argument.
    EXPECT_EQ(args().back(), std::string("--filename=") + home + "/");
  }
  // A path the picker cannot keep is no choice.
  setenv("FAKE_ZENITY_ANSWER", ("/" + std::string(2047, 'p')).c_str(), 1);
  ::testing::internal::CaptureStderr();
  // The path has 1 + 2047 = 2048 characters, one too many for the 2048-byte buffer once the
  // terminating zero is counted.
  EXPECT_EQ(import_pick_folder(out), 0);
  ::testing::internal::GetCapturedStderr();
  // The buffer is left empty and holds no cut-off path.
  EXPECT_STREQ(out, "");
  unsetenv("FAKE_ZENITY_ANSWER");
  EXPECT_EQ(import_pick_folder(out), 0);

  setenv("TRX_NO_DIALOGS", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(import_pick_folder(out), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dialog (TRX_NO_DIALOGS): folder picker -> cancelled\n");
}

// With dialogs disabled the box answers with its last button: 1 for "Quit" where there are two, 0
// for "OK" where the second is null.
TEST(MessageBox, WithDialogsDisabled) {
  setenv("TRX_NO_DIALOGS", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialog_message_box("T", "text", "Choose folder...", "Quit"), 1);
  EXPECT_EQ(dialog_message_box("T", "done", "OK", nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "dialog (TRX_NO_DIALOGS): T: text -> Quit\ndialog (TRX_NO_DIALOGS): T: done -> OK\n");
}

}  // namespace
