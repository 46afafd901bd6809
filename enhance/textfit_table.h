// The rules of the text fit that both game versions share: the layout-table
// records (big-endian u16 count, then 14-byte records) in host memory, the
// shifts of the adjustable layout ids, the narrowed command window's rows
// and its 30-frame hold, the label shrink, the controller look's layout
// patches, scale-to-fit and the save-info arrow. Each engine keeps its own
// TextFitState and hands its table in. Main thread.
#pragma once

#include <cstdint>

// The layout-table entries shifted and their kinds.
struct LayoutIdRow {
  int32_t id;
  int32_t x_factor;
  int32_t kind;  // 0 x only, 1 also the width (42..49) or 36..41 / 43..49, 2 also y in the member-info scope
};
constexpr int kLayoutIdRows = 49;
extern const LayoutIdRow kLayoutIds[kLayoutIdRows];

struct TextFitRow {
  bool saved = false;
  int32_t x = 0, y = 0, w = 0;  // unshifted
  int32_t written_x = 0, written_y = 0, written_w = 0;
};
struct TextFitCommandRow {
  bool saved = false;
  int32_t y = 0, w = 0, h = 0, flags = 0;  // as the game had them
  int32_t written_y = 0, written_w = 0, written_h = 0, written_flags = 0;
};
struct TextFitItemList {
  uint64_t item = 0;  // 0: none recorded
  uint64_t first_word = 0;
  int32_t id = 0;
  float x = 0, w = 0;                  // unshifted
  float written_x = 0, written_w = 0;  // last written
};
// A layout patch: the records' bytes before it, put back when it ends.
struct TextFitPatch {
  bool applied = false;
  int32_t first = 0, count = 0;
  uint8_t saved[25 * 14] = {};
  uint8_t written[25 * 14] = {};
};

struct TextFitState {
  bool narrowed = false;
  int32_t log = -1;  // -1 until read: TRX_ENH_LOG or TRX113_ENH_LOG set
  bool last_narrowed = false;
  int32_t hold = 0;
  int32_t last_x = 0;
  int32_t last_shrink = -1;
  int32_t shrink = -1;  // 0..196, -1 until measured
  int32_t row_width = 200;
  int32_t scope_depth = 0;
  bool labels_known = false;
  uint16_t labels[10] = {};
  int32_t widest = 0;
  TextFitRow rows[0x94];  // by layout id
  TextFitCommandRow command_rows[10];
  TextFitItemList lists[2];
  int32_t drawing_layout_id = -1;
  bool scale_pending = false;
  bool saveinfo_confirm = false, saveinfo_logged = false;
  TextFitPatch save_patch, save_info_patch, menu_row_patch;
  bool notices_printed = false;
};

constexpr int32_t kTextFitCommandFirst = 51, kTextFitCommandRows = 10;

// A layout table whose records below `count` the caller may reach.
class LayoutTable {
 public:
  enum Field : int32_t { kMessage = 1, kX = 3, kY = 5, kW = 9, kH = 11, kFlags = 13 };
  static constexpr int32_t kRecordSize = 14;
  LayoutTable() = default;
  LayoutTable(uint8_t* table, int64_t count) : table_(table), count_(table != nullptr ? count : 0) {}
  int64_t count() const { return count_; }
  bool has(int64_t id) const { return table_ != nullptr && id >= 0 && id < count_; }
  uint8_t* record(int64_t id) const { return table_ + 2 + kRecordSize * id; }
  int32_t i16(int64_t id, int32_t field) const { return static_cast<int16_t>(u16(id, field)); }
  uint16_t u16(int64_t id, int32_t field) const {
    const uint8_t* p = record(id) + field;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
  }
  void set16(int64_t id, int32_t field, int32_t v) const {
    uint8_t* p = record(id) + field;
    p[0] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  uint8_t byte(int64_t id, int32_t field) const { return record(id)[field]; }
  void set_byte(int64_t id, int32_t field, uint8_t v) const { record(id)[field] = v; }

 private:
  uint8_t* table_ = nullptr;
  int64_t count_ = 0;
};

// x, y, width and height of a record.
struct LayoutRect {
  int32_t x, y, w, h;
  bool operator==(const LayoutRect&) const = default;
};
LayoutRect layout_rect(const LayoutTable& t, int32_t id);

bool enh_layout_id_known(int32_t id);
// The layout-id shift over the table; scope as enh_layout_id_shift. Returns
// the entries handled.
int textfit_shift_ids(TextFitState& s, const LayoutTable& t, int x, int scope);
// A layout scope entered or left with the x margin (nested scopes count).
void textfit_scope_on(TextFitState& s, const LayoutTable& t, bool enter, int x);
bool textfit_shift_wanted(const TextFitState& s, int x);
// The ten command rows narrowed (on) or as the game had them.
void textfit_rows_apply(TextFitState& s, const LayoutTable& t, bool on);
// The narrowing follows the controller look, 30 frames longer.
void textfit_narrow_step(TextFitState& s, bool active);
// The ten label widths measured: false (the shrink stays) when one is 0.
bool textfit_labels_measured(TextFitState& s, const int32_t* widths);
// The target x and width of item list `slot` from its unshifted values.
void textfit_item_target(const TextFitState& s, int slot, float x, float w, float* nx, float* nw);
// The shrink while narrowed, else 0.
int32_t textfit_narrowed_shrink(const TextFitState& s);
bool textfit_narrowed_with_shrink(const TextFitState& s);

// The patches; each puts the old bytes back when `on` ends.
void textfit_save_layout_on(TextFitState& s, const LayoutTable& t, bool on);
void textfit_save_info_layout_on(TextFitState& s, const LayoutTable& t, bool on, int language);
void textfit_menu_row_patch_on(TextFitState& s, const LayoutTable& t, bool on);

// Scale-to-fit: starts the renderer's text scaling when `width` exceeds a
// positive `space`; the end call stops it.
void textfit_scale_fit(TextFitState& s, int32_t width, int32_t space, int32_t anchor);
void textfit_scale_end(TextFitState& s);
int32_t textfit_anchor(uint32_t flags, bool centre_only);
// The no-test-hooks notices of the fitting variables, once.
void textfit_print_notices(TextFitState& s);
// 8 units lower while the confirm page is drawn (logged once).
float saveinfo_arrow_y_on(TextFitState& s, float y);
bool textfit_log_on(TextFitState& s);
void enh_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
