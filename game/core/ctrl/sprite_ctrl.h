// SpriteClass, the 2D draw-command registry: up to 256 commands gathered
// during a frame and replayed by the game object's main draw, layer by layer.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kSpriteRecords = 256;
constexpr int32_t kSpriteLayers = 12;

// Command types of the add operations. The window and line types, which only
// EntrySet's callers make, come from the scene provider
// (SceneRole::kSpriteDrawTypes); any other type draws nothing.
enum : int32_t {
  kSpriteCmdImage = 2,         // ImgSet: the whole image
  kSpriteCmdImagePart = 3,     // ImgUVSet: a source rectangle
  kSpriteCmdBox = 4,           // BoxSet: an outline
  kSpriteCmdFilledBox = 5,     // BoxFSet
  kSpriteCmdString = 7,        // StrSet: one line, a copy of the text
  kSpriteCmdAnime = 10,        // AnmSet
  kSpriteCmdLayout = 11,       // LayoutSet: a layout-table entry
  kSpriteCmdStringBreak = 12,  // StrBreakSet: with line breaks, the caller's text
};
constexpr int32_t kSpriteFontHeight = 12;     // GetFontH
constexpr int32_t kSpriteTopLeft = 9;         // the alignment of the string forms without one
constexpr int32_t kSpriteOpaque = 255;        // the alpha of the image forms without one
constexpr int32_t kSpriteWindowAlpha = 255;   // a window panel's alpha at the replay
constexpr int32_t kSpriteUnboundWidth = -1;   // the width DrawStringMultiLine gets
constexpr int32_t kSpriteTextMemoryType = 1;  // where StrSet's copies live

struct SpriteRecord {
  int32_t type;
  float x, y;
  float u, v;  // type 3: source top-left; lines: the end point
  int32_t layer;
  uint32_t color;  // 0xRRGGBBAA
  float width, height;
  int32_t layout_id;
  int32_t texture_index;
  int32_t option;  // images: flags; strings: alignment
  int32_t alpha;
  uint32_t pad0;
  uint64_t link;   // SpriteRecord*: next of the same layer, built by Draw
  uint64_t text;   // char*: types 7 and 12, owned by the registry
  uint64_t anime;  // KelAnmCtrl*: type 10
};
static_assert(offsetof(SpriteRecord, x) == 4);
static_assert(offsetof(SpriteRecord, u) == 12);
static_assert(offsetof(SpriteRecord, layer) == 20);
static_assert(offsetof(SpriteRecord, color) == 24);
static_assert(offsetof(SpriteRecord, width) == 28);
static_assert(offsetof(SpriteRecord, layout_id) == 36);
static_assert(offsetof(SpriteRecord, texture_index) == 40);
static_assert(offsetof(SpriteRecord, option) == 44);
static_assert(offsetof(SpriteRecord, alpha) == 48);
static_assert(offsetof(SpriteRecord, link) == 56);
static_assert(offsetof(SpriteRecord, text) == 64);
static_assert(offsetof(SpriteRecord, anime) == 72);
static_assert(sizeof(SpriteRecord) == 80);

struct SpriteClass {
  int32_t last;  // index of the last used record; -1 empty
  uint32_t pad0;
  SpriteRecord records[kSpriteRecords];
};
static_assert(offsetof(SpriteClass, records) == 8);
static_assert(sizeof(SpriteClass) == 20488);
