// One field overlay frame: a named three-line message on its full page with
// the page icon, a choice window of five choices over it, 16 sentences, the
// event timer and a two-layer screen filter, drawn through the game code into
// the renderer's frame lists (per_frame, in seconds: 1u is 1 us), with a font
// whose glyphs (a stand-in rasteriser's) are cached. The frame's temporary
// memory list and the frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_load.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/sentences.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_provider.h"
#include "render/frame_lists.h"
#include "runtime/game_object.h"
#include "support/bench_game.h"

namespace {

// Puts the field into a state where all five overlays have something to draw, then draws them on
// request. The constructor does the whole setup through the game's own calls plus a few direct
// writes, frame() repeats the same draws, and the destructor undoes the setup.
class OverlayScreen : public BenchGameScreen {
 public:
  OverlayScreen() {
    install_ui_images(16);
    call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});
    app.font = font;
    game->app = guest_addr(&app);

    // The game library's tables and the field's system record.
    image.write(0x31900c, std::array<uint16_t, 5>{0, 46, 63, 262, 81});
    image.write(0x319016, std::array<uint8_t, 5>{0, 93, 98, 108, 112});
    image.write(0x31901f, std::array<uint8_t, 4>{0, 26, 39, 77});
    image.write(0x72d67, uint8_t{0});
    image.write(0x6f418, std::array<float, 2>{48.0f, 12.0f});
    // 16 bytes is the size of the two words, offset to top and type info, that stand before the
    // function slots in an Itanium C++ ABI vtable.
    image.write(0x45ca70, ui_vtable(UiVtable::kJobsMenuListControl) - 16);
    system.assign(400, 0);
    system[98] = 200;  // timer limit 200
    system[103] = 4;
    system[107] = 8, system[108] = 4, system[109] = 5, system[110] = 0, system[112] = 3;
    // The field gets the raw address of the vector's buffer, so system must not be resized after
    // this.
    field().system_data = guest_addr(system.data());
    // The digit entries below end at 230 + 9 = 239, so 240 is the smallest size that holds them.
    messages.assign(240, 0);
    texts.emplace_back("Yes");
    texts.emplace_back("No");
    texts.emplace_back(":");
    messages[1] = guest_addr(texts[0].c_str());
    messages[2] = guest_addr(texts[1].c_str());
    messages[5] = guest_addr(texts[2].c_str());
    for (int d = 0; d < 10; ++d) {
      texts.emplace_back(1, static_cast<char>('0' + d));
      messages[230 + d] = guest_addr(texts.back().c_str());
    }
    game->system_messages.entries = guest_addr(messages.data());
    game->system_messages.count = static_cast<int32_t>(messages.size());
    game->language = 1;

    // Story messages: the message, five choices, the sentences' text.
    const char* story[] = {"The rain has not stopped\nfor three days now\nand the river is rising",
                           "Wait here",
                           "Go to the bridge",
                           "Ask the ferryman",
                           "Climb the tower",
                           "Go home",
                           "Sentence one\nand its second line"};
    const uint64_t list = call(MALLOC_, {8 * 7}), names = call(MALLOC_, {8 * 7});
    for (int i = 0; i < 7; ++i) {
      // The story array is local, but its string literals live for the whole program, so the
      // addresses stored here outlast the constructor.
      guest_write<uint64_t>(list + 8ull * i, guest_addr(story[i]));
      guest_write<uint64_t>(names + 8ull * i, guest_addr(i == 0 ? "Rain" : ""));
    }
    call(FieldClass_SetMessageList, {field_addr(), list, names});
    // Raw storage first, then the constructor call on it; the destructor mirrors this with
    // MenuWidget_dtor before operator_delete.
    field().choice_widget = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {field().choice_widget});
    call(FieldClass_InitMessageInfo, {field_addr()});
    call(FieldClass_InitSelectInfo, {field_addr()});
    call(FieldClass_InitSentence, {field_addr()});
    call(FieldClass_InitSentenceInfo, {field_addr()});

    // The message on its full page (instant speed 0), five choices.
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, 0);
    guest_write<uint64_t>(ctx->sp + 8, 0);
    call(FieldClass_SetMessage, {field_addr(), 0, 0, 1, 0, 4, 0, 6});
    ctx->sp += 16;
    call(FieldClass_SetMessageDiverge, {field_addr(), 1});
    call(FieldClass_SetDivergeInfo, {field_addr(), 1, 0, 5, 0});
    // Choice i takes story message 1 + i, so i = 4 shows message 5, "Go home".
    for (int i = 0; i < 5; ++i) call(FieldClass_SetDivergeParam, {field_addr(), static_cast<uint64_t>(i), 1u + i, 0});
    call(FieldClass_StartMessageSelect, {field_addr()});

    // 16 sentences, shown, line by line.
    for (int i = 0; i < 16; ++i) {
      // Each record keeps its own heap buffer when ops grows and moves it, so the address passed
      // below stays valid while the screen lives.
      std::vector<uint8_t>& op = ops.emplace_back(25, 0);
      op[2] = 6;                 // message 6
      op[4] = 40, op[6] = 100;   // T1 40, T2 100
      op[7] = 2, op[8] = i % 3;  // line by line, alignment
      // The cast keeps the low byte: op[13] climbs to 240 at i = 12, then 260 becomes 4 at i = 13.
      op[11] = static_cast<uint8_t>(i * 8), op[13] = static_cast<uint8_t>(i * 20);
      // Sizes are stored high byte first: 0x01 and 0x2c make 0x012c = 300, and the zero in op[16]
      // with 80 makes 80.
      op[14] = 1, op[15] = 0x2c, op[17] = 80;  // 300 x 80
      op[19] = op[20] = op[21] = 255;
      call(FieldClass_ScriptSentence, {field_addr(), guest_addr(op.data())});
      // Overrides the step after the script call, giving the sentences steps 5 to 20.
      field().sentences[i].step = 5 + i;
    }

    // Written straight into the field after the setup calls, so none of those can overwrite these
    // values.
    field().state_byte = 1 | 2;
    field().timer_count = 1350;
    field().timer_open_step = 15;
    field().filter_kind = 2;
    field().filter_colour = 0x10204080u;
    field().filter_level = 1.5f;
  }
  // The vectors are destroyed after this body has run, so the buffers the field points to still
  // exist during the release calls.
  ~OverlayScreen() {
    call(FieldClass_ReleaseSentence, {field_addr()});
    call(FieldClass_ReleaseMessageInfo, {field_addr()});
    call(MenuWidget_dtor, {field().choice_widget});
    call(operator_delete, {field().choice_widget});
    call(KelElementPrimitive_Release, {guest_addr(&game->window_primitive)});
  }
  FieldClass& field() { return game->field; }
  uint64_t field_addr() { return guest_addr(&game->field); }

  // The order sets what lies on top: the filter goes first and the choice window last, over the
  // message. The draws pile up in the frame lists, so the caller has to end the frame.
  void frame() {
    const uint64_t g = graphics();
    call(FieldClass_DrawScreenFilter, {field_addr(), g});
    call(FieldClass_DrawTimer, {field_addr(), g});
    call(FieldClass_DrawSentence, {field_addr(), g});
    call(FieldClass_DrawMessage, {field_addr(), g});
    call(FieldClass_DrawMessageSelect, {field_addr(), g});
  }
  std::vector<uint8_t> system;
  std::vector<uint64_t> messages;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> ops;
};

void BM_FieldOverlayFrame(benchmark::State& state) {
  OverlayScreen s;
  s.frame();
  // Read before end_frame(), which empties the lists.
  const size_t draws = gl_frame.draws.size();
  s.end_frame();
  // One untimed frame proves the setup before timing. The story text has two line breaks, hence
  // three lines. SkipWithError marks the run as failed but does not return, so the later checks
  // still run.
  if (s.field().message.state != 3 || s.field().message.line_count != 3) state.SkipWithError("no full message page");
  if (s.field().list_control == 0) state.SkipWithError("no choice window");
  if (draws < 30) state.SkipWithError("the overlays were not drawn");
  s.time_frames(state, draws, [&] { s.frame(); });
}
BENCHMARK(BM_FieldOverlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
