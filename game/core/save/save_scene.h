// What the save scene's three files share: its constants, the game object's
// parts it reaches and the calls it makes through the caller's frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/top_provider.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest.h"
#include "runtime/guest_frame.h"

namespace save_scene {

using engine::call_args;
using engine::call_args_stack;

constexpr int32_t kSlots = 15;          // slots 0-14; 15 is the suspend record
constexpr int32_t kPlaces = 8;          // member places of a slot
constexpr int32_t kImageEntries = 120;  // the image cache and the member places
constexpr int32_t kFirstPalette = 392;  // palette image of cache entry 0
constexpr int32_t kRowId = 20000;       // the first list row's widget id
constexpr int32_t kRowHeight = 88;
constexpr int32_t kListArea = 284;     // layout entry of the list area
constexpr int32_t kMemberWindow = 42;  // layout entry of the slot page's member list
constexpr int32_t kDeleteButton = 401, kBackButton = 390, kConfirmButton = 322, kCancelButton = 323;
constexpr uint32_t kConfirmKeys = 0x100020, kBackKey = 0x400000, kMoveKeys = 0xa0104, kUpKeys = 0x20004;
constexpr uint32_t kWhite = 0xffffffffu;
// The image word of the member lists' rows per page.
constexpr uint64_t kRowsPerPageWord = 0x465138;

inline GameClass* game_of(uint64_t self) { return guest_ptr<GameClass>(self); }
inline uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
inline uint64_t menu_of(uint64_t self) { return self + offsetof(GameClass, menu); }
inline MenuClass* menu_ptr(uint64_t self) { return &game_of(self)->menu; }
inline const int32_t* role_ints(TopRole r) { return guest_ptr<const int32_t>(top_role(r)); }
inline int32_t rows_per_page() { return guest_read<int32_t>(guest_image_addr(kRowsPerPageWord)); }
// Member place p of slot k's member `member` (slot 15 shares slot 0's).
inline int32_t place_of(int32_t slot, int32_t member) { return arm::add(arm::mul(arm::rem(slot, kSlots), 8), member); }
inline bool slot_in_file(int32_t slot) { return slot >= 0 && slot <= kSlots; }

}  // namespace save_scene
