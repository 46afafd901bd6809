// KelParticle, a textured sprite with sixteen animated values that steps on
// its own for a number of frames; its manager, the game object's pool of
// them, steps, draws and recycles every particle of its active list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/scene_pool.h"

struct ParticelValue {
  float value;
  float velocity;
  float accelerate;
  float decelerate;
  float max;
  float min;
};
static_assert(sizeof(ParticelValue) == 24);

// Only this kind is drawn.
constexpr int32_t kParticleImage = 1;

struct KelParticle {
  POOLED_HEADER_FIELDS;
  uint8_t pad0[2];
  int32_t kind;
  int32_t life;  // frames left
  ParticelValue position[3];
  ParticelValue scale[3];
  ParticelValue rotation[3];
  ParticelValue color[4];  // R, G, B, A
  ParticelValue force[3];  // added to the position velocities each step
  uint32_t pad1;
  uint64_t texture;  // KelTexture*, 0 = not drawn
  float size[2];
  float uv[4];  // u, v, width, height; width and height are also the drawn size
  int32_t delay;
  uint32_t pad2;
};
static_assert(offsetof(KelParticle, kind) == 28);
static_assert(offsetof(KelParticle, position) == 36);
static_assert(offsetof(KelParticle, color) == 252);
static_assert(offsetof(KelParticle, force) == 348);
static_assert(offsetof(KelParticle, texture) == 424);
static_assert(offsetof(KelParticle, uv) == 440);
static_assert(offsetof(KelParticle, delay) == 456);
static_assert(sizeof(KelParticle) == 464);
