/*
 * Drives the shared progress record directly and checks what each report makes of it: the pixels
 * and title of the window, the cancel flag, the percent and the printed lines. The window tests
 * run on SDL's dummy video driver and read the painted picture back from the window's surface. The
 * record is one global that outlives each test, so the fixture resets it on both sides of a test,
 * and the line mode test switches its mode back at the end. Reports are mostly forced, since the
 * 100 ms limit would otherwise drop those that follow closely.
 */
#include "host/import_progress.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/import.h"
#include "support/import_fixtures.h"
#include "support/stand_in_fonts.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// Lets a failed pixel comparison print the colours as numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

// These repeat the colours that the painting code uses; a change there has to be made here too.
constexpr Rgb kBackground{30, 30, 40}, kBar{70, 70, 90}, kDone{90, 160, 255};

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver is chosen when the video subsystem starts, so the variable must be set before it;
    // no display is needed then.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A quit or close event left in the queue would set the cancel flag at the first report.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    p_ = import_progress();
    p_->line_mode = false;
    import_progress_reset();
    std::snprintf(p_->stage, sizeof p_->stage, "%s", "unpacking");
  }
  void TearDown() override {
    // The window has to go while the video subsystem that owns it is still running.
    import_progress_window_destroy();
    import_progress_reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Reads through the surface's own pitch and pixel format, since the window's surface need not
  // have the RGBA layout of the painted canvas.
  Rgb pixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(p_->window);
    Uint32 v;
    std::memcpy(&v, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
  }
  ImportProgress* p_;
};

TEST_F(ProgressWindow, PaintsTheBarAtThePercent) {
  import_progress_window_open();
  ASSERT_NE(p_->window, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(p_->window, &w, &h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 72);
  // The bar: x 24, y 27, 432 x 18; at 50 % its left 216 pixels are done.
  import_progress_show(50, true);
  EXPECT_STREQ(SDL_GetWindowTitle(p_->window), "Importing game files... 50% (unpacking)");
  EXPECT_EQ(pixel(0, 0), kBackground);
  EXPECT_EQ(pixel(23, 30), kBackground);
  EXPECT_EQ(pixel(24, 27), kDone);
  // The last done pixel: column 24 + 216 - 1 = 239, row 27 + 18 - 1 = 44. The next column, 240, is
  // still bar.
  EXPECT_EQ(pixel(239, 44), kDone);
  EXPECT_EQ(pixel(240, 27), kBar);
  EXPECT_EQ(pixel(455, 44), kBar);
  EXPECT_EQ(pixel(456, 30), kBackground);
  EXPECT_EQ(pixel(100, 26), kBackground);
  EXPECT_EQ(pixel(100, 45), kBackground);
  EXPECT_EQ(pixel(479, 71), kBackground);

  import_progress_show(0, true);
  EXPECT_EQ(pixel(24, 30), kBar);
  import_progress_show(100, true);
  EXPECT_EQ(pixel(455, 30), kDone);
  EXPECT_EQ(pixel(456, 30), kBackground);
  EXPECT_STREQ(SDL_GetWindowTitle(p_->window), "Importing game files... 100% (unpacking)");

  // Within 100 ms of the last update nothing is painted unless forced.
  import_progress_show(10, false);
  EXPECT_EQ(pixel(455, 30), kDone);

  import_progress_window_destroy();
  EXPECT_EQ(p_->window, nullptr);
}

// The text row above the bar (rows 0 to 26): the phase from the bar's left
// edge, the percent ending at its right edge.
TEST_F(ProgressWindow, ThePhaseAndThePercentAreDrawnAboveTheBar) {
  TempFolder fonts;
  stand_in_fonts_make(fonts / "fonts");
  import_progress_window_open();
  ASSERT_NE(p_->window, nullptr);
  // Lit pixels of a box of the text row, as a string of 0 and 1.
  auto lit = [&](int x0, int x1) {
    std::string bits;
    for (int y = 0; y < 27; ++y)
      for (int x = x0; x < x1; ++x) bits += pixel(x, y) == kBackground ? '0' : '1';
    return bits;
  };
  auto any = [](const std::string& bits) { return bits.find('1') != std::string::npos; };
  std::snprintf(p_->stage, sizeof p_->stage, "%s", "checking files");
  import_progress_show(37, true);
  const std::string phase = lit(0, 240), number = lit(400, 480);
  EXPECT_TRUE(any(phase));
  EXPECT_TRUE(any(number));
  EXPECT_FALSE(any(lit(0, 24)));     // nothing left of the bar's edge
  EXPECT_FALSE(any(lit(456, 480)));  // nor right of it
  EXPECT_EQ(pixel(24, 27), kDone);   // the bar stays where it was

  import_progress_show(38, true);
  // Another percent leaves the phase's text pixel for pixel the same; below, another phase changes
  // it.
  EXPECT_EQ(lit(0, 240), phase);
  EXPECT_NE(lit(400, 480), number);
  std::snprintf(p_->stage, sizeof p_->stage, "%s", "unpacking");
  import_progress_show(38, true);
  EXPECT_NE(lit(0, 240), phase);
  stand_in_fonts_drop();
}

TEST_F(ProgressWindow, QuitOrClosingTheWindowCancels) {
  import_progress_window_open();
  ASSERT_NE(p_->window, nullptr);
  import_progress_show(5, true);
  EXPECT_FALSE(import_cancel_requested());

  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(p_->window) + 1;  // another window
  SDL_PushEvent(&e);
  import_progress_show(6, true);
  EXPECT_FALSE(import_cancel_requested());
  e.window.windowID = SDL_GetWindowID(p_->window);
  SDL_PushEvent(&e);
  import_progress_show(7, true);
  EXPECT_TRUE(import_cancel_requested());

  // The reset clears the flag, but the close event was only peeked at and is still queued; without
  // the flush it would cancel again and hide whether the quit works.
  import_progress_reset();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  import_progress_show(8, true);
  EXPECT_TRUE(import_cancel_requested());
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);  // left for the main loop
}

TEST_F(ProgressWindow, PercentsOfThePhases) {
  p_->phase = 0;
  p_->total[0] = 1000;
  import_progress_add(500);
  EXPECT_EQ(p_->percent, 25);
  // 5500 * 50 / 1000 would be 275; the limit of 50 holds it at the end of phase 0.
  import_progress_add(5000);  // more than the total: at most the phase's half
  EXPECT_EQ(p_->percent, 50);
  p_->phase = 1;
  // With no total the 10 bytes are counted but add no percent, and nothing is divided by 0.
  p_->total[1] = 0;
  import_progress_add(10);
  EXPECT_EQ(p_->percent, 50);
  p_->total[1] = 400;
  // The 10 bytes from before count too: 10 + 90 = 100 of 400, which gives 50 + 12 = 62.
  import_progress_add(90);
  EXPECT_EQ(p_->percent, 50 + 100 * 50 / 400);
  p_->phase = 2;  // verifying: the percent stays
  import_progress_add(400);
  EXPECT_EQ(p_->percent, 62);
  EXPECT_EQ(p_->done[1], 100);
}

TEST(ProgressLines, LineModePrintsChangesOnly) {
  ImportProgress* p = import_progress();
  p->line_mode = true;
  import_progress_reset();
  // The reset keeps the last shown percent, so a value from an earlier report could suppress the
  // first line expected here.
  p->last_percent = -1;
  std::snprintf(p->stage, sizeof p->stage, "%s", "checking files");
  ::testing::internal::CaptureStdout();
  import_progress_show(0, true);
  import_progress_show(0, true);  // the same line again: not printed
  std::snprintf(p->stage, sizeof p->stage, "%s", "unpacking");
  import_progress_show(0, true);
  import_progress_show(37, true);
  import_progress_show(38, false);  // within 100 ms
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "progress 0.00 Importing (checking files)\n"
            "progress 0.00 Importing (unpacking)\n"
            "progress 0.37 Importing (unpacking)\n");
  import_progress_window_open();  // no window in line mode
  EXPECT_EQ(p->window, nullptr);
  // The fixture's tests need a window, and the record is shared by the whole process.
  p->line_mode = false;
}

}  // namespace
