// KelObjectAllocater<T>, one instance per kind of scene control: the array
// made once with array new (its count ahead of it), the free list that hands
// out the last control first, the active list in the order taken, and the
// release that finalises every control ever taken.
#include "game/engine/scene/scene_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/engine/scene/sprite.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Runs the pools of scene controls in guest memory, with one set of list routines shared by the
// kinds and a Kind record supplying what differs. Create allocates and constructs the array, then
// threads it onto the free list. Alloc moves a control from there to the tail of the active list,
// and Free unlinks it, resets it and pushes it back. Release finalises, destroys and deletes the
// array, leaving an empty pool. Controls are held as guest addresses and turned into pointers at
// each use, and the lists run through the header that begins each control.
PooledHeader* hdr(uint64_t c) { return guest_ptr<PooledHeader>(c); }
KelObjectAllocater* pool_of(uint64_t p) { return guest_ptr<KelObjectAllocater>(p); }

// What differs between the kinds.
struct Kind {
  // Also the stride of the array, so it has to match the class the entry point names.
  uint64_t size;
  void (*construct)(GuestFrame&, GuestContext*, uint64_t);  // after the header's flags
  GuestFn initialize;
  // Release calls this only on controls that were taken at least once; a return goes through reset
  // instead.
  GuestFn finalize;
  void (*reset)(GuestFrame&, GuestContext*, uint64_t);    // on return to the pool
  void (*destroy)(GuestFrame&, GuestContext*, uint64_t);  // before the array is deleted
};

void call_on(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t c) { call_args(frame, ctx, fn, {c}); }

void construct_nothing(GuestFrame&, GuestContext*, uint64_t) {}
// The animation control inside an object is in no pool of its own, so it gets here the header
// flags that create() sets on the object around it.
void construct_object(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  const uint64_t anime = c + offsetof(KelObjCtrl, anime);
  hdr(anime)->in_use = 1;
  hdr(anime)->managed = 1;
  call_on(frame, ctx, KelAnmCtrl_Initialize, anime);
}
// Steps over the memory from the first position value to the end of the third force value, so
// whatever lies between those two fields must be ParticelValue records too, without gaps.
void construct_particle(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  for (uint64_t v = c + offsetof(KelParticle, position);
       v < c + offsetof(KelParticle, force) + sizeof(ParticelValue) * 3; v += sizeof(ParticelValue))
    call_on(frame, ctx, KelParticle_ParticelValue_ctor, v);
}

void reset_anime(GuestFrame& frame, GuestContext* ctx, uint64_t c) { call_on(frame, ctx, KelAnmCtrl_Finalize, c); }
// Finalize comes first, while the fields still name what the object holds; Initialize then sets
// the starting values for the next taker.
void reset_object(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  call_on(frame, ctx, KelObjCtrl_Finalize, c);
  call_on(frame, ctx, KelObjCtrl_Initialize, c);
}
void reset_effect(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  call_on(frame, ctx, KelEfcCtrl_Finalize, c);
  call_on(frame, ctx, KelEfcCtrl_Initialize, c);
}
// No Initialize follows, and alloc() runs none either, so what Finalize leaves is what the next
// taker receives.
void reset_particle(GuestFrame& frame, GuestContext* ctx, uint64_t c) { call_on(frame, ctx, KelParticle_Finalize, c); }
void reset_sprite(GuestFrame& frame, GuestContext* ctx, uint64_t c) { call_on(frame, ctx, KelSprite_Finalize, c); }

void destroy_nothing(GuestFrame&, GuestContext*, uint64_t) {}
void destroy_anime(GuestFrame& frame, GuestContext* ctx, uint64_t c) { call_on(frame, ctx, KelAnmCtrl_Release, c); }
void destroy_object(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  call_on(frame, ctx, KelAnmCtrl_Release, c + offsetof(KelObjCtrl, anime));
}

const Kind kAnime{sizeof(KelAnmCtrl),  construct_nothing, KelAnmCtrl_Initialize,
                  KelAnmCtrl_Finalize, reset_anime,       destroy_anime};
const Kind kObject{sizeof(KelObjCtrl),  construct_object, KelObjCtrl_Initialize,
                   KelObjCtrl_Finalize, reset_object,     destroy_object};
const Kind kEffect{sizeof(KelEfcCtrl),  construct_nothing, KelEfcCtrl_Initialize,
                   KelEfcCtrl_Finalize, reset_effect,      destroy_nothing};
const Kind kParticle{sizeof(KelParticle),  construct_particle, KelParticle_Initialize,
                     KelParticle_Finalize, reset_particle,     destroy_nothing};
// Destroying a sprite is its reset, so release() finalises a sprite that was taken twice, with an
// Initialize in between, and one never taken once.
const Kind kSprite{sizeof(KelSprite),  construct_nothing, KelSprite_Initialize,
                   KelSprite_Finalize, reset_sprite,      reset_sprite};

uint64_t element(const KelObjectAllocater* p, const Kind& k, int32_t i) {
  return p->controls + static_cast<uint64_t>(i) * k.size;
}

// Every control Initialized and pushed on the front of the free list, in
// array order.
void rebuild_free_list(GuestFrame& frame, GuestContext* ctx, uint64_t self, const Kind& k) {
  // Pushing on the front reverses the array: three controls give the list c2, c1, c0. The caller
  // must have cleared free_list, or the first control would link to a stale entry instead of
  // ending the list.
  for (int32_t i = 0; i < pool_of(self)->count; ++i) {
    const uint64_t c = element(pool_of(self), k, i);
    call_on(frame, ctx, k.initialize, c);
    hdr(c)->next = pool_of(self)->free_list;
    hdr(c)->prev = 0;
    pool_of(self)->free_list = c;
  }
}

// An array the pool already holds is neither read nor freed here, so Release has to come before a
// second Create.
void create(GuestContext* ctx, GuestCaller caller, const Kind& k) {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  GuestFrame frame(ctx, caller, 16);
  // A negative count asks for more than any heap holds.
  const uint64_t bytes = n < 0 ? ~uint64_t{0} : 8 + static_cast<uint64_t>(n) * k.size;
  const uint64_t block = call_new_array(frame, ctx, bytes);
  // The array starts 8 bytes into the block, behind this count; release() steps back the same 8
  // bytes to delete it.
  guest_write<int64_t>(block, n);
  const uint64_t controls = block + 8;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t c = controls + static_cast<uint64_t>(i) * k.size;
    // Clears `allocated` as well, which is how release() later tells the controls that were never
    // taken.
    std::memset(guest_ptr<uint8_t>(c), 0, k.size);
    hdr(c)->in_use = 1;
    hdr(c)->managed = 1;
    k.construct(frame, ctx, c);
  }
  KelObjectAllocater* p = pool_of(self);
  p->controls = controls;
  p->count = n;
  p->head = p->tail = p->free_list = 0;
  rebuild_free_list(frame, ctx, self, k);
}

// Touches only header fields, so it needs no Kind and serves all the pools. The control is handed
// out as Create or its last return left it.
void alloc(GuestContext* ctx) {
  KelObjectAllocater* p = pool_of(guest_pointer(ctx, 0));
  const uint64_t c = p->free_list;
  if (c == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  // The free list moves on before `next` is cleared, as that field is the only link to the
  // remaining free controls.
  p->free_list = hdr(c)->next;
  hdr(c)->next = 0;
  hdr(c)->prev = p->tail;
  // A tail of 0 means the active list is empty, so the control becomes its head as well as its
  // tail.
  if (p->tail != 0)
    hdr(p->tail)->next = c;
  else
    p->head = c;
  p->tail = c;
  hdr(c)->allocated = 1;
  hdr(c)->in_use = 1;
  hdr(c)->managed = 1;
  guest_return_pointer(ctx, c);
}

// The controls being given back on this thread, innermost last: a control
// that a child's finalising hands back again while its own return runs (a
// data cycle of effects naming each other) is already on its way back.
thread_local std::vector<uint64_t> t_returning;
// Returns nest strictly, so the entry popped is the one this object pushed; copying is deleted
// because a copy would pop a second time.
struct Returning {
  explicit Returning(uint64_t c) { t_returning.push_back(c); }
  ~Returning() { t_returning.pop_back(); }
  Returning(const Returning&) = delete;
  Returning& operator=(const Returning&) = delete;
};

void free_control(GuestContext* ctx, GuestCaller caller, const Kind& k) {
  const uint64_t self = guest_pointer(ctx, 0), c = guest_pointer(ctx, 1);
  if (hdr(c)->in_use == 0) return;
  // Without this, controls that name each other would finalise one another without end, and the
  // control would be unlinked again through its old `next` and `prev`, which stay in place until
  // the reset is over.
  if (std::find(t_returning.begin(), t_returning.end(), c) != t_returning.end()) return;
  KelObjectAllocater* p = pool_of(self);
  const uint64_t next = hdr(c)->next, prev = hdr(c)->prev;
  // With c2, c1, c0 active, returning c0 makes c1 the tail and ends its `next`; returning the only
  // control sets both head and tail to 0.
  if (p->tail == c) p->tail = prev;
  if (p->head == c) p->head = next;
  if (prev != 0) hdr(prev)->next = next;
  if (next != 0) hdr(next)->prev = prev;
  GuestFrame frame(ctx, caller, 16);
  {
    const Returning returning(c);
    // Runs after the unlinking, so returns made from inside it find the active list whole and
    // without this control.
    k.reset(frame, ctx, c);
  }
  // The free list is read only now because the reset may have returned other controls to this
  // pool: if it pushed d, this control links to d and goes on top.
  hdr(c)->next = pool_of(self)->free_list;
  hdr(c)->prev = 0;
  pool_of(self)->free_list = c;
}

void release(GuestContext* ctx, GuestCaller caller, const Kind& k) {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, caller, 16);
  for (int32_t i = 0; i < pool_of(self)->count; ++i) {
    const uint64_t c = element(pool_of(self), k, i);
    // Tests `allocated` rather than walking the active list, so a control already returned is
    // finalised once more and Finalize must bear being repeated.
    if (hdr(c)->allocated != 0) call_on(frame, ctx, k.finalize, c);
  }
  // Cleared first so that the rebuild starts a new chain. The rebuild initialises each control
  // again, so destroy works on initialised ones.
  pool_of(self)->head = pool_of(self)->tail = pool_of(self)->free_list = 0;
  rebuild_free_list(frame, ctx, self, k);
  // A pool already released has no array and a count of 0, so the loops do nothing and there is no
  // block to delete.
  if (pool_of(self)->controls != 0) {
    // Last control first, the order in which C++ destroys an array.
    for (int32_t i = pool_of(self)->count - 1; i >= 0; --i) k.destroy(frame, ctx, element(pool_of(self), k, i));
    call_delete_array(frame, ctx, pool_of(self)->controls - 8);
  }
  KelObjectAllocater* p = pool_of(self);
  // With these at 0, a later Alloc returns 0 and a repeated Release does nothing.
  p->controls = 0;
  p->count = 0;
  p->head = p->tail = p->free_list = 0;
}

}  // namespace

// In these entry points the Kind must be the one for the class in the name, as it alone sets the
// stride and the functions called.
GUEST_NAMED(KelObjectAllocater_KelAnmCtrl_Create, "KelObjectAllocater<KelAnmCtrl>::Create(int)") {
  create(ctx, kPlace, kAnime);
}
GUEST_NAMED(KelObjectAllocater_KelAnmCtrl_Alloc, "KelObjectAllocater<KelAnmCtrl>::Alloc()") { alloc(ctx); }
GUEST_NAMED(KelObjectAllocater_KelAnmCtrl_Free, "KelObjectAllocater<KelAnmCtrl>::Free(KelAnmCtrl*)") {
  free_control(ctx, kPlace, kAnime);
}
GUEST_NAMED(KelObjectAllocater_KelAnmCtrl_Release, "KelObjectAllocater<KelAnmCtrl>::Release()") {
  release(ctx, kPlace, kAnime);
}

GUEST_NAMED(KelObjectAllocater_KelObjCtrl_Create, "KelObjectAllocater<KelObjCtrl>::Create(int)") {
  create(ctx, kPlace, kObject);
}
GUEST_NAMED(KelObjectAllocater_KelObjCtrl_Alloc, "KelObjectAllocater<KelObjCtrl>::Alloc()") { alloc(ctx); }
GUEST_NAMED(KelObjectAllocater_KelObjCtrl_Free, "KelObjectAllocater<KelObjCtrl>::Free(KelObjCtrl*)") {
  free_control(ctx, kPlace, kObject);
}
GUEST_NAMED(KelObjectAllocater_KelObjCtrl_Release, "KelObjectAllocater<KelObjCtrl>::Release()") {
  release(ctx, kPlace, kObject);
}

GUEST_NAMED(KelObjectAllocater_KelEfcCtrl_Create, "KelObjectAllocater<KelEfcCtrl>::Create(int)") {
  create(ctx, kPlace, kEffect);
}
GUEST_NAMED(KelObjectAllocater_KelEfcCtrl_Alloc, "KelObjectAllocater<KelEfcCtrl>::Alloc()") { alloc(ctx); }
GUEST_NAMED(KelObjectAllocater_KelEfcCtrl_Free, "KelObjectAllocater<KelEfcCtrl>::Free(KelEfcCtrl*)") {
  free_control(ctx, kPlace, kEffect);
}
GUEST_NAMED(KelObjectAllocater_KelEfcCtrl_Release, "KelObjectAllocater<KelEfcCtrl>::Release()") {
  release(ctx, kPlace, kEffect);
}

GUEST_NAMED(KelObjectAllocater_KelParticle_Create, "KelObjectAllocater<KelParticle>::Create(int)") {
  create(ctx, kPlace, kParticle);
}
GUEST_NAMED(KelObjectAllocater_KelParticle_Alloc, "KelObjectAllocater<KelParticle>::Alloc()") { alloc(ctx); }
GUEST_NAMED(KelObjectAllocater_KelParticle_Free, "KelObjectAllocater<KelParticle>::Free(KelParticle*)") {
  free_control(ctx, kPlace, kParticle);
}
GUEST_NAMED(KelObjectAllocater_KelParticle_Release, "KelObjectAllocater<KelParticle>::Release()") {
  release(ctx, kPlace, kParticle);
}

GUEST_NAMED(KelObjectAllocater_KelSprite_Create, "KelObjectAllocater<KelSprite>::Create(int)") {
  create(ctx, kPlace, kSprite);
}
GUEST_NAMED(KelObjectAllocater_KelSprite_Alloc, "KelObjectAllocater<KelSprite>::Alloc()") { alloc(ctx); }
GUEST_NAMED(KelObjectAllocater_KelSprite_Free, "KelObjectAllocater<KelSprite>::Free(KelSprite*)") {
  free_control(ctx, kPlace, kSprite);
}
GUEST_NAMED(KelObjectAllocater_KelSprite_Release, "KelObjectAllocater<KelSprite>::Release()") {
  release(ctx, kPlace, kSprite);
}
