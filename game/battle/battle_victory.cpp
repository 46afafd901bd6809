// The victory, one step a call: the party back to its places with the
// victory music, the pose and the rewards totalled with the party's bonus
// rates and paid, then member by member its EXP share (a level rise
// announced), its AP (a job level rise announced, with everything the new
// job level taught), and last the closing fade and the request for the drop
// list or the end. The step (schedule word 1) picks its handler through the
// library's u16 table (handlers at 0x3905c4 + 4 x entry); 200, 201 and 300
// are handled directly.
//
// Safe forms: a member whose job has no record skips the job-level message
// (the sequence would hold there for ever) and goes on to the learned list;
// learned entries whose ability or magic has no record are passed over like
// other kinds; the system text with the job marker is the player's data, so
// it reaches the formatter with every other '%' escaped (the game's texts
// format the same); a battler without a model object is neither placed nor
// posed; a member index outside the party skips the member. Sums and
// bonuses wrap in 32 bits as on the device.
//
// The learned list is the one GameClass::AddAp leaves in the temporary
// list: one entry per reward, its value the id and its icon the kind.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/battle/battle_class.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_text.guest.h"
#include "game/battle/battle_victory.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/screen_effect.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kStepTable = 0x3183da;
constexpr uint64_t kMemberLoopStart = 0x6f658;  // {step, index before the first member}
constexpr uint64_t kMessageTapWait = 0x6f5b8, kFinishTapWait = 0x6f6b0;
constexpr uint64_t kJobMarker = 0x7090c, kLearnedFormat = 0x732c4, kLearnedFormatOther = 0x732cc;
constexpr uint64_t kPlacesSite = 0x390b64;

constexpr int32_t kLastTableStep = 104, kFadeStep = 200, kRequestStep = 201, kNothingWonStep = 300;
constexpr int32_t kPlaced = 1, kRewarded = 2, kLevelShown = 4, kNextMember = 5, kApCheck = 100, kApStep = 101,
                  kJobShown = 102, kLearnedStep = 103, kMemberDone = 104;

constexpr uint32_t kForward = 0x400;         // status word 1
constexpr uint32_t kAway = 0xc00;            // status word 2: out of the presentation
constexpr uint32_t kDrawnMirrored = 0x8000;  // status word 3
constexpr uint32_t kNoMusicOption = 0x4;     // battle option flags
constexpr uint32_t kNoMusicLayout = 0x100;   // layout flags
constexpr uint32_t kNoFade = 0x800;          // state flags
constexpr uint32_t kTimedHold = 0x2, kMoveHold = 0x4, kFrontEffectHold = 0x20;  // wait flags

constexpr int32_t kVictoryMusic = 37, kPoseAnime = 14, kForwardX = 376, kForwardStep = 12;
constexpr int32_t kLevelMessage = 259, kJobLevelMessage = 261, kJobText = 336, kAbilityLead = 317, kMagicLeadBase = 318,
                  kAbilityTail = 263, kMagicTail = 262, kSlotMessage = 337;
constexpr int32_t kDropPhase = 3, kEndPhase = 4;
constexpr uint64_t kText = 256;         // a message: 255 characters and the terminator
constexpr uint64_t kFormatSize = 1024;  // the escaped job text
constexpr uint64_t kLocals = kText + kFormatSize;

uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

// A battler that counts for the victory: in use, neither stone nor down.
bool counts(BTLACT* b) { return b->in_use != 0 && (status1(b) & 0xffu) < 0x40; }
// One that also takes part in the presentation.
bool presented(BTLACT* b) { return counts(b) && (status2(b) & kAway) == 0; }

// x19 the battle; the frame's locals: a message buffer, then the escaped job text.
struct Victory {
  GuestFrame& frame;
  GuestContext* ctx;

  uint64_t self() const { return ctx->x[19]; }
  BattleClass* b() const { return guest_ptr<BattleClass>(ctx->x[19]); }
  int32_t& step() const { return b()->schedule[1]; }
  int32_t& index() const { return b()->schedule[2]; }
  int32_t& learned() const { return b()->schedule[3]; }
  uint64_t buffer() const { return frame.local(0); }
  uint64_t format_area() const { return frame.local(kText); }
  uint64_t battler(int32_t i) const { return battler_addr(self(), i); }
  BTLACT* act(int32_t i) const { return guest_ptr<BTLACT>(battler(i)); }

  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) { return call_args(frame, ctx, fn, args); }
  bool yes(GuestFn fn, std::initializer_list<uint64_t> args) { return (call(fn, args) & 0xff) != 0; }
  uint64_t message(int32_t n) { return call(GameClass_GetSystemMessage, {game_address(), w(n)}); }

  void arm_tap_wait(uint64_t pair) {
    const int32_t mode = guest_read<int32_t>(guest_image_addr(pair));
    const int32_t count = guest_read<int32_t>(guest_image_addr(pair + 4));
    call(BattleClass_SetBtlTapWait, {self(), w(mode), w(count)});
  }
  // The top message shown until closed, and a tap wait.
  void announce(uint64_t text, int32_t icon) {
    call(BattleClass_SetTopMessageDirect, {self(), text, w(-1), w(icon)});
    arm_tap_wait(kMessageTapWait);
  }

  // Texts into the message buffer, cut at its 255 characters.
  void copy_text(std::initializer_list<uint64_t> texts) {
    char* out = guest_ptr<char>(buffer());
    size_t n = 0;
    for (uint64_t t : texts)
      for (uint64_t k = 0; t != 0 && n < kText - 1 && guest_read<char>(t + k) != 0; ++k)
        out[n++] = guest_read<char>(t + k);
    out[n] = 0;
  }
  void copy_text(uint64_t text) { copy_text({text}); }

  // ---- the end ----

  void fade() {
    BattleClass* s = b();
    const bool drops = s->drop_count >= 1;
    ScreenEffectWork* e = guest_ptr<ScreenEffectWork>(self() + kScreenEffectFrontAt);
    e->flags = (e->flags & ~0xf) | 0x3;
    e->colour_from = e->colour_to = 0xff;
    e->alpha_from = 0;
    e->alpha_to = drops ? 128 : 255;
    e->remaining = e->duration = drops ? 8 : 16;
    s->wait_flags |= kFrontEffectHold;
  }
  void closing_fade() {
    if (b()->drop_count >= 1) top_message_of(self())->active = 0;
    if ((b()->state_flags & kNoFade) == 0) fade();
    step() = kRequestStep;
  }
  void request_phase() {
    top_message_of(self())->active = 0;
    b()->next_phase = b()->drop_count >= 1 ? kDropPhase : kEndPhase;
  }
  void finish() {
    arm_tap_wait(kFinishTapWait);
    step() = kFadeStep;
  }

  // ---- the party and the rewards ----

  void return_to_places() {
    if (b()->script_flags[0] == 0) {
      step() = kPlaced;
      return;
    }
    if ((b()->end_flags & kNoMusicOption) == 0 && (b()->battle_flags & kNoMusicLayout) == 0)
      call(SoundCtrlClass_ReserveBGM, {game_address() + offsetof(GameClass, sound_ctrl), w(kVictoryMusic), 0});
    for (int32_t i = 0; i < party_slots(); ++i) {
      if (!presented(act(i))) continue;
      ctx->x[20] = battler(i);
      BTLACT* a = act(i);
      int32_t x = a->base_x;
      if (a->side == 0 && (status1(a) & kForward) != 0) {
        status3(a) |= kDrawnMirrored;
        ctx->x[8] = w(arm::add(kForwardX, arm::mul(kForwardStep, a->id)));
        HOOK_OBSERVE(ctx, ctrlui_hook, kPlacesSite);
        x = static_cast<int32_t>(ctx->x[8]);
        a = guest_ptr<BTLACT>(ctx->x[20]);
      } else if (a->side == 0) {
        status3(a) &= ~kDrawnMirrored;
      }
      const int32_t y = a->base_y;
      if (a->object == 0) continue;
      guest_ptr<KelObjCtrl>(a->object)->base_position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
      call(BattleClass_MovePos, {self(), ctx->x[20], w(x), w(y), w(-1), 0});
    }
    BattleClass* s = b();
    s->wait_flags |= kMoveHold;
    s->wait_count = s->wait_count > 10 ? s->wait_count : 10;
    s->wait_flags |= kTimedHold;
    step() = kPlaced;
  }

  // v + v x percent / 100 in 32 bits.
  static int32_t with_bonus(int32_t v, int32_t percent) { return arm::add(v, arm::div(arm::mul(v, percent), 100)); }

  void rewards() {
    if (b()->script_flags[0] != 0) {
      for (int32_t i = 0; i < party_slots(); ++i) {
        BTLACT* a = act(i);
        if (!presented(a) || a->object == 0) continue;
        guest_ptr<KelObjCtrl>(a->object)->flip = 0;
        call(KelAnmCtrl_SetAnimeID, {a->object + offsetof(KelObjCtrl, anime), w(kPoseAnime)});
      }
    }
    call(BattleClass_SumPartyBonusValues, {self()});
    BattleClass* s = b();
    const int32_t exp_bonus = s->revision_sums[0], money_bonus = s->revision_sums[1], ap_bonus = s->revision_sums[2];
    if (s->money_won >= 1) {
      const int32_t m = with_bonus(s->money_won, money_bonus);
      s->money_won = m;
      call(GameClass_AddMoney, {game_address(), w(m)});
    } else {
      s->money_won = 0;
    }
    s = b();
    if (s->exp_won >= 1) {
      int32_t e = with_bonus(s->exp_won, exp_bonus);
      int32_t n = 0;
      for (int32_t i = 0; i < party_slots(); ++i) n += counts(act(i)) ? 1 : 0;
      if (n >= 1) {
        e = arm::div(e, n);
        if (e < 1) e = 1;
      }
      s->exp_won = e;
    } else {
      s->exp_won = 0;
    }
    bool earner = false;
    for (int32_t i = 0; i < party_slots() && !earner; ++i) {
      BTLACT* a = act(i);
      earner = counts(a) && a->member != 0 && yes(GameClass_IsMemberAddApEnable, {game_address(), a->member});
    }
    s = b();
    s->jp_won = earner && s->jp_won >= 1 ? with_bonus(s->jp_won, ap_bonus) : 0;
    if (s->money_won > 0 || s->exp_won > 0 || s->jp_won > 0) {
      step() = kRewarded;
      return;
    }
    if ((s->state_flags & kNoFade) == 0) fade();
    step() = kNothingWonStep;
  }

  void exp_check() {
    if (b()->exp_won >= 1) {
      step() = guest_read<int32_t>(guest_image_addr(kMemberLoopStart));
      index() = guest_read<int32_t>(guest_image_addr(kMemberLoopStart + 4));
      return;
    }
    step() = kApCheck;
    if (b()->jp_won < 1) finish();
  }

  // ---- one member ----

  void member_exp() {
    const int32_t i = index();
    if (i >= party_slots()) {
      finish();
      return;
    }
    if (i < 0 || !counts(act(i))) {
      step() = kNextMember;
      return;
    }
    const int32_t id = act(i)->id;
    call(GameClass_AddExp, {game_address(), w(id), w(b()->exp_won)});
    if (yes(GameClass_LevelUp, {game_address(), w(id)})) {
      b()->script_variables[0] = act(i)->unit_no;
      announce(message(kLevelMessage), -1);
      learned() = 0;
      step() = kLevelShown;
      return;
    }
    step() = kApCheck;
    ap_check();
  }
  // Step 101 and the member's AP, or the next member when no AP was won.
  void ap_check() {
    if (b()->jp_won < 1) {
      step() = kNextMember;
      return;
    }
    step() = kApStep;
    member_ap();
  }
  void member_ap() {
    const int32_t i = index();
    BTLACT* a = i >= 0 && i < party_slots() ? act(i) : nullptr;
    const bool rose = a != nullptr && counts(a) && a->member != 0 &&
                      yes(GameClass_IsMemberAddApEnable, {game_address(), a->member}) &&
                      yes(GameClass_AddAp, {game_address(), w(act(i)->id), w(b()->jp_won)});
    if (!rose) {
      step() = kNextMember;
      return;
    }
    b()->script_variables[0] = act(i)->unit_no;
    announce(message(kJobLevelMessage), -1);
    learned() = 0;
    step() = kJobShown;
  }

  static int32_t learned_count() {
    const int32_t n = game_object()->temp_count;
    return n > 0 ? std::min(n, static_cast<int32_t>(std::size(game_object()->temp_entries))) : 0;
  }
  void after_job_message() { step() = learned_count() > 0 ? kLearnedStep : kMemberDone; }

  // The job text with its first marker kept and every other '%' escaped, a
  // "%%" pair kept as it is; false when the text has no marker.
  bool escaped_job_text(uint64_t text) {
    const char* marker = guest_ptr<const char>(guest_image_addr(kJobMarker));
    const size_t marker_length = std::strlen(marker);
    const char* t = guest_ptr<const char>(text);
    if (marker_length == 0 || std::strstr(t, marker) == nullptr) return false;
    char* out = guest_ptr<char>(format_area());
    size_t n = 0;
    bool kept = false;
    for (const char* p = t; *p != 0;) {
      size_t take = 1;
      const char* piece = p;
      const char* doubled = "%%";
      if (!kept && std::strncmp(p, marker, marker_length) == 0) {
        take = marker_length;
        kept = true;
      } else if (p[0] == '%' && p[1] == '%') {
        take = 2;
      } else if (p[0] == '%') {
        piece = doubled;
        take = 1;
      }
      const size_t length = piece == doubled ? 2 : take;
      if (n + length >= kFormatSize) break;
      std::memcpy(out + n, piece, length);
      n += length;
      p += take;
    }
    out[n] = 0;
    return true;
  }

  void job_message() {
    const int32_t i = index();
    BTLACT* a = i >= 0 && i < party_slots() ? act(i) : nullptr;
    const MEMBER_STATUS* m = a != nullptr && a->member != 0 ? guest_ptr<MEMBER_STATUS>(a->member) : nullptr;
    const uint64_t job = m != nullptr ? call(GameClass_GetJobData, {game_address(), m->job}) : 0;
    if (job == 0) {
      after_job_message();
      return;
    }
    const uint64_t name = guest_read<uint64_t>(job + offsetof(JOB_DATA, name));
    const uint64_t text = table_string(game_object()->system_messages, kJobText);
    if (escaped_job_text(text))
      call(BattleFormatToBuffer, {buffer(), kText, format_area(), name});
    else
      copy_text({name, text});
    announce(buffer(), -1);
    after_job_message();
  }

  // The message of learned entry k into the buffer; false for an entry
  // without one.
  bool learned_message(int32_t kind, int32_t id) {
    const int32_t language = game_object()->language;
    const uint64_t format = guest_image_addr(language == 0 || language == 5 ? kLearnedFormat : kLearnedFormatOther);
    if (kind == 1 || kind == 2) {
      const uint64_t record = kind == 1 ? call(GameClass_GetPassiveAbilityData, {game_address(), w(id)})
                                        : call(GameClass_GetMgcData, {game_address(), w(id)});
      if (record == 0) return false;
      ctx->x[21] = record;
      const int32_t lead =
          kind == 1 ? kAbilityLead : arm::add(kMagicLeadBase, int32_t{guest_ptr<MGC_DATA>(record)->category});
      ctx->x[22] = message(lead);
      const uint64_t tail = message(kind == 1 ? kAbilityTail : kMagicTail);
      call(BattleFormatToBuffer, {buffer(), kText, format, ctx->x[22], guest_read<uint64_t>(ctx->x[21]), tail});
      return true;
    }
    if (kind == 3 && id == 1) {
      copy_text(message(kSlotMessage));
      return true;
    }
    return false;
  }

  void learned_messages() {
    const GameClass* g = game_object();
    int32_t k = learned();
    while (k >= 0 && k < learned_count()) {
      const int32_t kind = g->temp_icons[k], id = g->temp_entries[k];
      if (learned_message(kind, id)) {
        announce(buffer(), 0);
        learned() = k + 1;
        break;
      }
      learned() = k = k + 1;
      g = game_object();
    }
    if (learned() >= learned_count()) step() = kMemberDone;
  }
};

}  // namespace

GUEST_NAMED(BattleClass_BattleScaduleWin, "BattleClass::BattleScaduleWin()") {
  GuestFrame frame(ctx, kPlace, 16 + 32 + kLocals, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  Victory v{frame, ctx};
  const int32_t s = v.step();
  if (s == kFadeStep) {
    v.closing_fade();
    return;
  }
  if (s == kRequestStep || s == kNothingWonStep) {
    v.request_phase();
    return;
  }
  if (s < 0 || s > kLastTableStep) return;
  const uint64_t site = kStepTable + 2 * static_cast<uint64_t>(s);
  const uint16_t entry = guest_read<uint16_t>(guest_image_addr(site));
  switch (entry) {
    case 80:
      v.return_to_places();
      break;
    case 103:
      v.rewards();
      break;
    case 296:
      v.exp_check();
      break;
    case 0:
      v.index() = arm::add(v.index(), 1);
      v.member_exp();
      break;
    case 132:
      v.member_exp();
      break;
    case 190:
      v.step() = kApCheck;
      v.ap_check();
      break;
    case 192:
      v.ap_check();
      break;
    case 197:
      v.member_ap();
      break;
    case 51:
      v.job_message();
      break;
    case 16:
      v.learned_messages();
      break;
    case 433:
      break;
    default:
      guest_fatal_jump_table(ctx, site, entry);
  }
}
