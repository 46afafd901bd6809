// Message tags: <kind number> in a message text expanded when the text is
// shown, nested tags first; the substitution slots the showing code fills;
// a member's fields as text for the layout entries; the icon row of a mask.
//
// Bad input (the tags come from the player's message files): a tag without
// its closing character expands to nothing and ends the text; a number
// outside its name table, a party slot holding -1, a substitution slot
// outside 0-15 or never set, or a name never linked gives the empty text;
// tags nested deeper than kMaxTagDepth expand to nothing. Joins are bounded
// by GameClass::_sprintf's 511 bytes.
#include <cstring>

#include "game/battle/script_values.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/draw_fields.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/math/math_types.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/rule_limits.h"

namespace {

using engine::call_args;
using engine::call_game_strdup;
using engine::call_reset_memory_type;
using engine::call_set_memory_type;

// Must equal the number of enumerators in Kind: StrRegularToType walks this many entries of the
// name table and hands out the index as a kind.
constexpr int32_t kKinds = 12;
constexpr int32_t kSlots = 16;
constexpr int32_t kItemRecords = 640;
constexpr int32_t kPartySlots = 8;
constexpr int32_t kMemberFields = 36;
constexpr int32_t kMaxTagDepth = 64;
constexpr int32_t kFlagIcons = 22;
constexpr int32_t kFlagIconBase = 60;

// The values are positions in the table at kTagKindNames, so the order here and the order of the
// names there must change together.
enum Kind : int32_t {
  kFieldVariable,
  kUserMessage,
  kJob,
  kBattleValue6,
  kPartyMember,
  kItem,
  kMagic,
  kMember,
  kCommandAbility,
  kPassiveAbility,
  kUserValue,
  kBattleValue3,
};

GameClass* game_of(uint64_t game) { return guest_ptr<GameClass>(game); }
uint64_t empty_text() { return state_role(StateRole::kEmptyText); }
const char* host_text(uint64_t p) { return guest_ptr<const char>(p); }
// Does not accept null; callers pass text through name_or_empty first.
int32_t text_length(uint64_t p) { return static_cast<int32_t>(std::strlen(host_text(p))); }
// strchr also finds the terminating zero, so c == 0 is ruled out first; otherwise the end of a
// text would count as a member of each set.
bool has_char(uint64_t set, char c) { return c != 0 && std::strchr(host_text(set), c) != nullptr; }

// Index of the first c at or after start, -1 when none.
int32_t index_of(uint64_t text, int32_t start, char c) {
  // start must lie within 0 to the text's length, since a later one would put strchr beyond the
  // terminator. The result counts from the text's beginning, not from start, and the search runs
  // to the end of the text whatever range the caller has in mind.
  const char* s = host_text(text);
  const char* p = std::strchr(s + start, c);
  return p != nullptr ? static_cast<int32_t>(p - s) : -1;
}

// A pointer read as a name: the empty text for null.
uint64_t name_or_empty(uint64_t p) { return p != 0 ? p : empty_text(); }

// The name pointer at the start of record n of a table, when n is below its
// count.
uint64_t record_name(uint64_t table, int32_t count, int32_t n, uint64_t size) {
  if (table == 0 || n < 0 || n >= count) return empty_text();
  return name_or_empty(guest_read<uint64_t>(table + static_cast<uint64_t>(n) * size));
}

// The calls of an expansion, on the game object in x19.
struct Expander {
  // Creating an Expander does not set up x19: the method that uses one must have stored the game
  // object there first, because game() reads the register anew for each call.
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t game() const { return ctx->x[19]; }

  uint64_t join(uint64_t a, uint64_t b) {
    return call_args(frame, ctx, GameClass_sprintf, {game(), state_role(StateRole::kJoinFormat), a, b});
  }
  uint64_t number(int32_t v) {
    return call_args(frame, ctx, GameClass_sprintf, {game(), state_role(StateRole::kNumberFormat), uint32_t(v)});
  }
  // text[start .. end) in memory list 0.
  uint64_t cut(uint64_t text, int32_t start, int32_t end) {
    // List 0 is selected just for the SubString call and reset straight after, so the two calls
    // have to stay paired around it.
    call_set_memory_type(frame, ctx, 0);
    const uint64_t piece = call_args(frame, ctx, SubString, {text, uint32_t(start), uint32_t(end)});
    call_reset_memory_type(frame, ctx);
    return name_or_empty(piece);
  }
  // start is the position after the opening character, since StrGetTagEnd already counts that one
  // as open.
  int32_t tag_end(uint64_t text, int32_t start) {
    return static_cast<int32_t>(call_args(frame, ctx, GameClass_StrGetTagEnd, {game(), text, uint32_t(start)}));
  }
  uint64_t words(uint64_t text, int32_t start) {
    return call_args(frame, ctx, GameClass_StrParseWords, {game(), text, uint32_t(start)});
  }
  // text[start .. end) with its tags expanded, in memory list 0.
  uint64_t expand(uint64_t text, int32_t start, int32_t end) {
    uint64_t out = empty_text();
    int32_t pos = start;
    // Each pass moves pos forward, past a tag or past a stretch of plain text. With < and > as tag
    // characters, "ab<cd>e" joins the cut 0 to 2, then the value of the tag whose body starts at
    // 3, then the cut 6 to 7.
    while (pos < end) {
      const int32_t open = index_of(text, pos, '<');
      if (open == pos) {
        out = join(out, words(text, pos + 1));
        // The closing character is sought in the whole text, not just before end. An unclosed tag
        // yields the text's length, so pos becomes length + 1 and the loop ends.
        pos = arm::add(tag_end(text, pos + 1), 1);
      } else {
        // index_of may report a tag beyond end, for instance on the next line, so the plain
        // stretch is cut at end in that case as well as when no tag is left.
        const int32_t stop = open < 0 || open > end ? end : open;
        out = join(out, cut(text, pos, stop));
        pos = stop;
      }
    }
    return out;
  }
};

// Shared by all expansions. StrParseWords raises it just around its call for an inner tag and
// lowers it after, so it is back at 0 once an outermost tag is done.
int32_t g_tag_depth = 0;

// The number of a kind's tag: the digits after the kind's name.
int32_t kind_name_length(int32_t kind) {
  // Names lie 4 bytes apart, which leaves room for three characters and the terminator. The kind
  // is not checked here, so callers must pass one within the table.
  return static_cast<int32_t>(std::strlen(host_text(state_role(StateRole::kTagKindNames) + 4 * uint64_t(kind))));
}

// Job J's record, or null outside the job table.
const JOB_DATA* job_record(const GameClass* g, int32_t j) {
  if (g->job_table == 0 || j < 0 || j >= g->job_count) return nullptr;
  return guest_ptr<const JOB_DATA>(g->job_table + static_cast<uint64_t>(j) * sizeof(JOB_DATA));
}

uint64_t system_message(const GameClass* g, int32_t n) {
  const MyLocalStringArray& a = g->system_messages;
  if (n < 0 || n >= a.count || a.entries == 0) return empty_text();
  return guest_read<uint64_t>(a.entries + 8 * static_cast<uint64_t>(n));
}

// The member field texts that hold a job J (the member's current job, or the
// job in substitution value 0).
enum class JobField { kLevel, kLevelCap, kLevelOf20, kAp, kApNext, kApNeeded, kApProgress };
struct MemberField {
  int32_t k;
  JobField field;
  // True takes the job from the member's record, false takes it from user_value[0], which the
  // showing code sets beforehand through SetUserValue.
  bool current;
};
// Each number from 11 to 23 has exactly one row. Most values come as a pair, current job first; 21
// exists for the current job alone.
constexpr MemberField kJobFields[] = {
    {11, JobField::kLevel, true},       {12, JobField::kLevel, false},    {13, JobField::kLevelCap, true},
    {14, JobField::kLevelCap, false},   {15, JobField::kLevelOf20, true}, {16, JobField::kLevelOf20, false},
    {17, JobField::kAp, true},          {18, JobField::kAp, false},       {19, JobField::kApNext, true},
    {20, JobField::kApNext, false},     {21, JobField::kApNeeded, true},  {22, JobField::kApProgress, true},
    {23, JobField::kApProgress, false},
};
constexpr int32_t kFirstDerivedField = 24;
// Field 24 is word 5, 20 bytes past max_hp, and field 35 is word 16, 64 bytes past it.
constexpr int32_t kDerivedBase = 19;  // field k >= 24 is word k - 19 from max_hp

uint64_t job_field(Expander& e, const MEMBER_STATUS& m, JobField field, int32_t j) {
  const GameClass* g = game_of(e.game());
  // May be null, for example when substitution value 0 holds no valid job number; the tests below
  // are arranged so that a null record is not read.
  const JOB_DATA* job = job_record(g, j);
  // Bit 0 of the job's flags decides whether level and AP figures are shown at all; a job without
  // it gets the fixed texts, apart from the job 1 case under kLevel.
  const bool levels = job != nullptr && (job->flags & 1) != 0;
  // The job table and the member's per-job arrays have separate bounds, so a job with a valid
  // record still needs this check before job_level, job_level_max or job_ap is indexed.
  const bool inside = j >= 0 && j < kMemberJobs;
  const int32_t level = inside ? m.job_level[j] : 0;
  const uint64_t t1 = state_role(StateRole::kFixedText1), t2 = state_role(StateRole::kFixedText2);
  // AP is shown only while another level can be gained. At level 7 with a cap of 7 the fixed text
  // appears; with a cap of 8 the figures do. The inside test must come before job_level_max[j].
  const bool no_ap = !levels || !inside || level > 19 || level >= m.job_level_max[j];
  // Reads job without a null check, so it may be called only when no_ap is false, which implies
  // that the record exists.
  auto ap_of_level = [&](int32_t l) { return l >= 0 && l < kJobLevels ? int32_t{job->ap_table[l]} : 0; };
  switch (field) {
    case JobField::kLevel:
      if (!levels) {
        // Job 1 without the level flag still shows message 105 when bit 0 of the member's
        // job_flags is set and its stored level is at least 20.
        const bool master = j == 1 && (m.job_flags & 1) != 0 && m.job_level[1] >= 20;
        return master ? system_message(g, 105) : t2;
      }
      // Level 19 is printed as a number; from 20 on message 105 takes its place.
      return inside && level < 20 ? e.number(level) : system_message(g, 105);
    case JobField::kLevelCap:
      return levels && inside ? e.number(m.job_level_max[j]) : t2;
    case JobField::kLevelOf20:
      if (!levels || !inside) return t1;
      return call_args(e.frame, e.ctx, GameClass_sprintf,
                       {e.game(), state_role(StateRole::kJobLevelFormat), uint32_t(level), 20});
    case JobField::kAp:
      return no_ap ? t1 : e.number(m.job_ap[j]);
    case JobField::kApNext:
      return no_ap ? t1 : e.number(ap_of_level(level));
    case JobField::kApNeeded:
      // The table entry for the present level less the AP held: with 200 in ap_table[3] and 150
      // held at level 3, kAp gives 150, kApNext 200 and this one 50.
      return no_ap ? t1 : e.number(arm::sub(ap_of_level(level), int32_t{m.job_ap[j]}));
    case JobField::kApProgress: {
      const uint64_t unit = system_message(g, 3);
      if (no_ap) {
        const uint64_t dash = system_message(g, 12);
        // Message 12 stands on both sides of the unit in place of the two amounts.
        return call_args(e.frame, e.ctx, GameClass_sprintf,
                         {e.game(), state_role(StateRole::kApDoneFormat), dash, unit, dash});
      }
      return call_args(e.frame, e.ctx, GameClass_sprintf,
                       {e.game(), state_role(StateRole::kApProgressFormat), uint32_t(m.job_ap[j]), unit,
                        uint32_t(ap_of_level(level))});
    }
  }
  return empty_text();
}

}  // namespace

// ---- Expansion -----------------------------------------------------------------------------

GUEST_NAMED(GameClass_StrParseMessageOneLine, "GameClass::StrParseMessageOneLine(char const*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t text = name_or_empty(guest_pointer(ctx, 1));
  Expander e{frame, ctx};
  // The range is the whole text, so line breaks are copied through like other characters;
  // StrParseLine is the one that stops at a break.
  const uint64_t out = e.expand(text, 0, text_length(text));
  guest_return_pointer(ctx, call_game_strdup(frame, ctx, out));
}

// Expands from start up to the next line break, which is left out of the result. start is a
// position in the unexpanded text.
GUEST_NAMED(GameClass_StrParseLine, "GameClass::StrParseLine(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t text = name_or_empty(guest_pointer(ctx, 1));
  const int32_t length = text_length(text);
  int32_t start = guest_int(ctx, 2);
  // Keeps the searches inside the string: -5 becomes 0, and a start past the end becomes the
  // length, which gives an empty line.
  start = start < 0 ? 0 : start > length ? length : start;
  const int32_t line_end = index_of(text, start, '\n');
  Expander e{frame, ctx};
  const uint64_t out = e.expand(text, start, line_end < 0 ? length : line_end);
  guest_return_pointer(ctx, call_game_strdup(frame, ctx, out));
}

// One line per line break walked from start, and the rest as the last line;
// a walk that ends right after a break, or a start at the text's end, counts
// one line.
GUEST_NAMED(GameClass_StrParseMessage, "GameClass::StrParseMessage(char const*, int, char const**)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 3);
  const uint64_t text = name_or_empty(ctx->x[20]);
  const int32_t length = text_length(text);
  int32_t start = guest_int(ctx, 2);
  start = start < 0 ? 0 : start > length ? length : start;
  int32_t lines = 0;
  // This first walk only counts. "a\nb" finds the break at 1, counts one line, goes on from 2,
  // finds no further break and ends with 2. When the last break ends the text the count is set to
  // 1, not added to.
  for (int32_t p = start;;) {
    const int32_t brk = index_of(text, p, '\n');
    if (brk < 0 || brk + 1 >= length) {
      lines = brk < 0 && p < length ? lines + 1 : 1;
      break;
    }
    ++lines;
    p = brk + 1;
  }
  int32_t p = start;
  for (int32_t k = 0; k < lines; ++k) {
    // Lines are located in the source text, so the length of an expanded tag has no effect on
    // where the next line starts.
    const uint64_t line = call_args(frame, ctx, GameClass_StrParseLine, {ctx->x[19], text, uint32_t(p)});
    // The caller's array needs room for one 8-byte pointer per line. The number of lines is not
    // handed back, and entries after the last line are left as they were.
    guest_write<uint64_t>(ctx->x[21] + 8 * static_cast<uint64_t>(k), line);
    const int32_t brk = index_of(text, p, '\n');
    p = brk < 0 ? length : brk + 1;
  }
}

GUEST_NAMED(GameClass_StrParseMessage_text, "GameClass::StrParseMessage(char const*, char const**)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, GameClass_StrParseMessage,
            {guest_pointer(ctx, 0), guest_pointer(ctx, 1), 0, guest_pointer(ctx, 2)});
}

// Takes the position just after an opening character, reduces the tag to a flat body such as a
// kind name with its number, and passes that to StrParseRegular. Inner tags are handled by calling
// itself through Expander::words.
GUEST_NAMED(GameClass_StrParseWords, "GameClass::StrParseWords(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = name_or_empty(guest_pointer(ctx, 1));
  const uint64_t text = ctx->x[20];
  const int32_t length = text_length(text);
  int32_t start = guest_int(ctx, 2);
  start = start < 0 ? 0 : start > length ? length : start;
  Expander e{frame, ctx};
  const int32_t end = e.tag_end(text, start);
  // An outermost tag runs at depth 0 and each inner one a level deeper, so 64 levels are expanded
  // and the 65th gives the empty text. This bounds the recursion for any input.
  if (end >= length || g_tag_depth >= kMaxTagDepth) {  // unclosed, or nested too deep
    guest_return_pointer(ctx, empty_text());
    return;
  }
  // The search covers the rest of the text, so a hit counts as nested only if it lies before this
  // tag's own end.
  const int32_t inner = index_of(text, start, '<');
  uint64_t body = 0;
  if (inner >= 0 && inner < end) {
    ++g_tag_depth;
    const uint64_t value = e.words(text, inner + 1);
    --g_tag_depth;
    ctx->x[21] = value;
    // The body is the text before the inner tag followed by that tag's value: if the inner tag
    // expands to 5, "X<...>" becomes "X5", and the 5 then serves as the outer tag's number.
    body = e.join(e.cut(text, start, inner), ctx->x[21]);
  } else {
    body = e.cut(text, start, index_of(text, start, '>'));
  }
  // The result of StrParseRegular is left in place as this method's own result, so no call may be
  // added after it. StrParseRegular and StrGetRegularNumber end the same way.
  call_args(frame, ctx, GameClass_StrParseRegular, {ctx->x[19], body});
}

// Depth 1 for the opening character passed; the text's length when the tag
// does not close.
GUEST_NAMED(GameClass_StrGetTagEnd, "GameClass::StrGetTagEnd(char const*, int)") {
  const uint64_t text = name_or_empty(guest_pointer(ctx, 1));
  const int32_t length = text_length(text);
  int32_t start = guest_int(ctx, 2);
  start = start < 0 ? 0 : start > length ? length : start;
  const uint64_t open = state_role(StateRole::kTagOpenChars), close = state_role(StateRole::kTagCloseChars);
  const char* s = host_text(text);
  // Opening characters raise the depth and closing ones lower it, so inner tags are skipped. With
  // < and > in the sets, "a<b>c>d" from 0 goes to 2, back to 1 at position 3 and to 0 at position
  // 5, which is returned.
  int32_t depth = 1, result = length;
  for (int32_t i = start; i < length; ++i) {
    if (has_char(open, s[i])) {
      ++depth;
    } else if (has_char(close, s[i]) && --depth == 0) {
      result = i;
      break;
    }
  }
  guest_return_int(ctx, result);
}

GUEST_NAMED(GameClass_StrParseRegular, "GameClass::StrParseRegular(char const*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = name_or_empty(guest_pointer(ctx, 1));
  const int32_t kind =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_StrRegularToType, {ctx->x[19], ctx->x[20]}));
  // The number is read at the name's length from the start of the body, so the name has to stand
  // first: with a one-letter name, "X12" skips one character and reads 12. For an unknown kind the
  // number is 0 and the name lookup gives the empty text.
  const int32_t n = kind >= 0 ? static_cast<int32_t>(call_args(
                                    frame, ctx, ATOI, {ctx->x[20] + static_cast<uint64_t>(kind_name_length(kind))}))
                              : 0;
  call_args(frame, ctx, GameClass_StrGetRegularName, {ctx->x[19], uint32_t(kind), uint32_t(n)});
}

// The first kind, in table order, whose name occurs in the body.
GUEST_NAMED(GameClass_StrRegularToType, "GameClass::StrRegularToType(char const*)") {
  const char* body = host_text(name_or_empty(guest_pointer(ctx, 1)));
  const uint64_t names = state_role(StateRole::kTagKindNames);
  int32_t kind = -1;
  // The loop stops at the first hit. If an earlier name also occurs within a later one, the
  // earlier kind wins, so the order of the name table matters.
  for (int32_t k = 0; k < kKinds && kind < 0; ++k)
    if (std::strstr(body, host_text(names + 4 * uint64_t(k))) != nullptr) kind = k;
  guest_return_int(ctx, kind);
}

GUEST_NAMED(GameClass_StrGetRegularNumber, "GameClass::StrGetRegularNumber(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t kind = guest_int(ctx, 2);
  const uint64_t body = name_or_empty(guest_pointer(ctx, 1));
  // A kind outside the table skips nothing, and the number is read from the start of the body.
  const uint64_t digits = kind >= 0 && kind < kKinds ? body + static_cast<uint64_t>(kind_name_length(kind)) : body;
  call_args(frame, ctx, ATOI, {digits});
}

GUEST_NAMED(GameClass_StrGetRegularName, "GameClass::StrGetRegularName(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1), n = guest_int(ctx, 2);
  Expander e{frame, ctx};
  const GameClass* g = game_of(ctx->x[19]);
  // Guards both substitution arrays, which are indexed directly by the tag's number.
  const bool slot = n >= 0 && n < kSlots;
  uint64_t out = empty_text();
  switch (kind) {
    case kFieldVariable:
      out = e.number(static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetReferenceVariable,
                                                    {ctx->x[19] + offsetof(GameClass, field), 0, 2, uint32_t(n)})));
      break;
    case kUserMessage:
      out = slot ? name_or_empty(g->user_message[n]) : empty_text();
      break;
    case kJob:
      out = record_name(g->job_table, g->job_count, n, sizeof(JOB_DATA));
      break;
    case kBattleValue6:
    case kBattleValue3: {
      // The two battle kinds differ only in this selector; the number of the tag is passed on
      // unchanged.
      const uint32_t value_kind = kind == kBattleValue6 ? 6 : 3;
      out = e.number(static_cast<int32_t>(call_args(
          frame, ctx, BattleClass_BSC_GetValue, {ctx->x[19] + offsetof(GameClass, battle), value_kind, uint32_t(n)})));
      break;
    }
    case kPartyMember: {
      const int32_t set = g->party_set;
      // Two lookups: the slot in the active one of three party sets gives a member id, and the id
      // gives the record. With set 1 and n = 2, an id of 5 in party_ids[1][2] shows the name of
      // members[5]. A bad set or slot is treated like a slot holding -1.
      const int32_t id = set >= 0 && set < 3 && n >= 0 && n < kPartySlots ? g->party_ids[set][n] : -1;
      out = id >= 0 && id < kMemberRecords ? guest_addr(g->members[id].name) : empty_text();
      break;
    }
    case kItem:
      // As unsigned, a negative n becomes a huge number, so the one comparison rejects both ends
      // of the range.
      out = static_cast<uint32_t>(n) < uint32_t{kItemRecords} ? name_or_empty(g->items[n].name) : empty_text();
      break;
    case kMagic:
      out = record_name(g->mgc_table, g->magic_count, n, sizeof(MGC_DATA));
      break;
    case kMember:
      // Here n is the member record itself, not a party slot. The name is stored inside the
      // record, so its address is returned and there is no pointer to test for null.
      out = n >= 0 && n < kMemberRecords ? guest_addr(g->members[n].name) : empty_text();
      break;
    case kCommandAbility:
      out = record_name(g->command_ability_data, g->command_ability_count, n, sizeof(COMMANDABILITY_DATA));
      break;
    case kPassiveAbility:
      out = record_name(g->passive_ability_data, g->passive_ability_count, n, sizeof(PASSIVEABILITY_DATA));
      break;
    case kUserValue:
      out = slot ? e.number(g->user_value[n]) : empty_text();
      break;
    default:
      // Reached with kind -1 from StrRegularToType; out is still the empty text.
      break;
  }
  guest_return_pointer(ctx, out);
}

// ---- Substitution slots ------------------------------------------------------------------

// Slots outside 0-15 are left alone.
GUEST_NAMED(GameClass_SetUserValue, "GameClass::SetUserValue(int, int)") {
  const int32_t i = guest_int(ctx, 1);
  if (i >= 0 && i < kSlots) game_of(guest_pointer(ctx, 0))->user_value[i] = guest_int(ctx, 2);
}

GUEST_NAMED(GameClass_SetUserMessage, "GameClass::SetUserMessage(int, char const*)") {
  const int32_t i = guest_int(ctx, 1);
  // Only the pointer is kept, so the text must stay valid until the tags that use this slot have
  // been expanded. Storing null makes the slot's tag empty again.
  if (i >= 0 && i < kSlots) game_of(guest_pointer(ctx, 0))->user_message[i] = guest_pointer(ctx, 2);
}

GUEST_NAMED(GameClass_SetUserMember, "GameClass::SetUserMember(MEMBER_STATUS&)") {
  // Keeps the record's address rather than its values: GetUserMemberString reads the record as it
  // stands at that later moment. Null makes all of its fields empty.
  game_of(guest_pointer(ctx, 0))->user_member = guest_pointer(ctx, 1);
}

GUEST_NAMED(GameClass_SetUserAnimation, "GameClass::SetUserAnimation(int, KelAnmCtrl&)") {
  const int32_t i = guest_int(ctx, 1);
  if (i >= 0 && i < kSlots) game_of(guest_pointer(ctx, 0))->user_animation[i] = guest_pointer(ctx, 2);
}

// Fields 0-10 the member's own values, 11-23 its job fields (the current
// job's form before the form of the job in substitution value 0), 24-35 the
// derived words from max_hp's sixth on.
GUEST_NAMED(GameClass_GetUserMemberString, "GameClass::GetUserMemberString(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t k = guest_int(ctx, 1);
  const GameClass* g = game_of(ctx->x[19]);
  ctx->x[20] = g->user_member;
  if (ctx->x[20] == 0 || k < 0 || k >= kMemberFields) {
    guest_return_pointer(ctx, empty_text());
    return;
  }
  Expander e{frame, ctx};
  const MEMBER_STATUS& m = *guest_ptr<const MEMBER_STATUS>(ctx->x[20]);
  uint64_t out = empty_text();
  switch (k) {
    case 0:
      out = guest_addr(m.name);
      break;
    case 1:
      out = record_name(g->job_table, g->job_count, m.job, sizeof(JOB_DATA));
      break;
    case 2:
      // Levels are stored from 0 and shown from 1.
      out = e.number(m.level + 1);
      break;
    case 3:
      out = e.number(m.hp);
      break;
    case 4:
      out = e.number(m.mp);
      break;
    case 5:
      out = e.number(m.max_hp);
      break;
    case 6:
      out = e.number(m.max_mp);
      break;
    case 7:
      out = e.number(static_cast<int32_t>(m.exp));
      break;
    case 8:
      // True from the highest level index on, where there is no next level to count towards, so
      // message 119 is shown. With a highest index of 98, level 98 takes this branch and 97 does
      // not.
      if (int32_t{m.level} > rule_highest_level_index() - 1) {
        out = system_message(g, 119);
      } else {
        const int32_t next =
            static_cast<int32_t>(call_args(frame, ctx, GameClass_GetLvParam, {ctx->x[19], uint32_t(m.level + 1), 3}));
        // The amount still missing: a value of 1200 from GetLvParam with 950 exp held shows 250.
        out = e.number(arm::sub(next, static_cast<int32_t>(guest_ptr<const MEMBER_STATUS>(ctx->x[20])->exp)));
      }
      break;
    case 9:
      out = e.number(static_cast<int32_t>(call_args(frame, ctx, GameClass_CalcViewAtc, {ctx->x[19], ctx->x[20]})));
      break;
    case 10:
      out = e.number(m.jp);
      break;
    default:
      if (k >= kFirstDerivedField) {
        const uint64_t word =
            ctx->x[20] + offsetof(MEMBER_STATUS, max_hp) + 4 * static_cast<uint64_t>(k - kDerivedBase);
        out = e.number(guest_read<int32_t>(word));
      } else {
        for (const MemberField& f : kJobFields) {
          if (f.k == k) {
            // A field about another job depends on substitution value 0 at this moment, so
            // SetUserValue(0, job) has to come before the call.
            const int32_t j = f.current ? int32_t{m.job} : g->user_value[0];
            out = job_field(e, m, f.field, j);
          }
        }
      }
      break;
  }
  guest_return_pointer(ctx, out);
}

// ---- The icon row ------------------------------------------------------------------------

GUEST_NAMED(GameClass_DrawFlagIcons, "GameClass::DrawFlagIcons(KelGraphics3D*, int, int, int)") {
  // The extra 16 bytes hold the position vector, which the draw call takes by address.
  GuestFrame frame(ctx, kPlace, 48 + 16, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint32_t mask = guest_uint(ctx, 2);
  int32_t x = guest_int(ctx, 3);
  const int32_t y = guest_int(ctx, 4);
  const uint64_t position = frame.local(0);
  // Bits are taken from the lowest up; bits 22 and above have no icon and are ignored.
  for (int32_t b = 0; b < kFlagIcons; ++b) {
    if ((mask >> b & 1u) == 0) continue;
    guest_write<vector3>(position, {static_cast<float>(x), static_cast<float>(y), 0.0f});
    call_args(frame, ctx, KelAnmData_DrawUVData,
              {draw::ui_anm_data(ctx->x[19]), ctx->x[20], draw::ui_textures(ctx->x[19]),
               uint32_t(kFlagIconBase + 2 * b), position, 9, 0, 0xFFFFFFFFu});
    // Moves only after an icon is drawn, so clear bits leave no gap: mask 9 at x = 100 draws 60 at
    // 100 and 66 at 116.
    x = arm::add(x, 16);
  }
}
