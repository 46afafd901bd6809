/* Reference forms of the scene objects' motion, written plainly in C from
 * their definitions and compiled for AArch64 (-O2 -ffp-contract=off; fmaf
 * where the move fuses), so that the translated functions can be compared
 * with real AArch64 arithmetic bit for bit: an object's glide to a target
 * (one fused multiply-add per component, then the end step that switches the
 * animation), a particle value's step (clamp, then growth or braking through
 * the engine's MATH_MINF, MATH_MAXF and MATH_ABSF), and a particle's step of
 * its position and force values.
 *
 * Input, one case a line, 32-bit words in hex (floats as their bits, ints as
 * two's complement):
 *   move sx sy sz tx ty tz frames end anime steps
 *       an object at (sx, sy, sz) told to move to (tx, ty, tz) over `frames`
 *       with end animation `end`, showing animation `anime`, stepped `steps`
 *       times;
 *   value v vel acc dec max min steps
 *       a particle value stepped `steps` times;
 *   particle p(3 x 6) f(3 x 6) delay life steps
 *       a particle's position and force values (value, velocity, accelerate,
 *       decelerate, max, min each), stepped `steps` times.
 * Output, one line a case, per step: move: x y z moving anime; value: value
 * velocity; particle: the position and force values and velocities, delay,
 * life. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint32_t u32;

static u32 W(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}
static float F(u32 w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}
static int read_words(u32* w, int n) {
  for (int k = 0; k < n; k++)
    if (scanf("%x", &w[k]) != 1) return 0;
  return 1;
}

/* The engine's helpers: the first operand unless the comparison holds. */
static float math_minf(float a, float b) { return a < b ? a : b; }
static float math_maxf(float a, float b) { return a > b ? a : b; }
static float math_absf(float a) { return a > -a ? a : -a; }

static void move(void) {
  u32 w[10];
  if (!read_words(w, 10)) return;
  float p[3] = {F(w[0]), F(w[1]), F(w[2])};
  const float s[3] = {p[0], p[1], p[2]}, e[3] = {F(w[3]), F(w[4]), F(w[5])};
  const int32_t frames = (int32_t)w[6];
  int32_t end = (int32_t)w[7], anime = (int32_t)w[8];
  const int32_t steps = (int32_t)w[9];
  int moving = frames > 0; /* a move of no frames is ignored */
  int32_t frame = 0;
  for (int32_t k = 0; k < steps; k++) {
    if (moving) {
      if (frame >= frames) {
        moving = 0;
        if (end >= 0) {
          anime = end;
          end = -1;
        }
      } else {
        frame++;
        const float t = (float)frame / (float)frames;
        for (int i = 0; i < 3; i++) p[i] = fmaf(e[i] - s[i], t, s[i]);
      }
    }
    printf("%x %x %x %x %x ", W(p[0]), W(p[1]), W(p[2]), (u32)moving, (u32)anime);
  }
  printf("\n");
}

typedef struct {
  float value, velocity, accelerate, decelerate, max, min;
} Value;

static void value_move(Value* v) {
  v->value = math_minf(v->max, math_maxf(v->min, v->value + v->velocity));
  const float net = v->accelerate - v->decelerate;
  if (net > 0) {
    v->velocity = v->velocity >= 0 ? v->velocity + net : v->velocity - net;
  } else if (net < 0) {
    const float s = math_minf(math_absf(v->velocity), math_absf(v->decelerate));
    v->velocity = v->velocity >= 0 ? v->velocity - s : v->velocity + s;
  }
}

static Value value_of(const u32* w) {
  Value v = {F(w[0]), F(w[1]), F(w[2]), F(w[3]), F(w[4]), F(w[5])};
  return v;
}

static void value(void) {
  u32 w[7];
  if (!read_words(w, 7)) return;
  Value v = value_of(w);
  for (int32_t k = 0; k < (int32_t)w[6]; k++) {
    value_move(&v);
    printf("%x %x ", W(v.value), W(v.velocity));
  }
  printf("\n");
}

static void particle(void) {
  u32 w[39];
  if (!read_words(w, 39)) return;
  Value p[3], f[3];
  for (int i = 0; i < 3; i++) {
    p[i] = value_of(w + 6 * i);
    f[i] = value_of(w + 18 + 6 * i);
  }
  int32_t delay = (int32_t)w[36], life = (int32_t)w[37];
  for (int32_t k = 0; k < (int32_t)w[38]; k++) {
    if (delay > 0) {
      delay--;
    } else if (life > 0) {
      for (int i = 0; i < 3; i++) value_move(&p[i]);
      for (int i = 0; i < 3; i++) value_move(&f[i]);
      for (int i = 0; i < 3; i++) p[i].velocity = p[i].velocity + f[i].value;
      life--;
    }
    for (int i = 0; i < 3; i++) printf("%x %x ", W(p[i].value), W(p[i].velocity));
    for (int i = 0; i < 3; i++) printf("%x %x ", W(f[i].value), W(f[i].velocity));
    printf("%x %x ", (u32)delay, (u32)life);
  }
  printf("\n");
}

int main(void) {
  char name[16];
  while (scanf("%15s", name) == 1) {
    if (strcmp(name, "move") == 0)
      move();
    else if (strcmp(name, "value") == 0)
      value();
    else if (strcmp(name, "particle") == 0)
      particle();
    else
      return 1;
  }
  return 0;
}
