// The kit's item list: KelList<MenuItemNode>, a doubly linked list of nodes
// that point to items, and MenuItemCollection, which adds the ownership of
// the items (an owned item is deleted when it leaves, unless persistent).
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/ui/menu_collection.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"

namespace ui {

namespace {

// Every node from the head unlinked (next and prev cleared) and, when the
// list owns them, freed; the list ends empty.
void unlink_all(GuestFrame& frame, GuestContext* ctx, uint64_t list) {
  uint64_t n = collection(list)->head;
  while (n != 0) {
    // Read before the links are cleared and the node is freed, since the node cannot be used after
    // that.
    const uint64_t next = node(n)->next;
    node(n)->next = 0;
    node(n)->prev = 0;
    if (collection(list)->owns_nodes != 0) {
      guest_set_pointer(ctx, 0, n);
      frame.call(operator_delete);
    }
    n = next;
  }
  MenuItemCollection* c = collection(list);
  c->head = 0;
  c->tail = 0;
  c->count = 0;
}

// Finalize, then the deleting destructor when the list owns the item and it
// is not persistent.
void drop_item(GuestFrame& frame, GuestContext* ctx, uint64_t list, uint64_t it) {
  // Finalize runs for every item that leaves, owned or not. With owns_items 1 and persistent 1 the
  // item is finalized but stays alive. The persistent flag has to be read before the delete.
  call_slot(frame, ctx, it, kSlotFinalize);
  if (collection(list)->owns_items != 0 && item(it)->persistent == 0) call_slot(frame, ctx, it, kSlotDelete);
}

}  // namespace

void delete_object(GuestContext* ctx, GuestNamedPlace* place, GuestFn destructor) {
  // The object's address is kept in x19, which calls preserve, because x0 need not survive the
  // destructor and is needed again for operator_delete.
  GuestFrame frame(ctx, place, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(destructor);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(operator_delete);
}

void construct_item(GuestFrame& frame, GuestContext* ctx, uint64_t self, UiVtable vtable) {
  // The base constructor runs first, so the vtable written after it is the one that stays when
  // Initialize runs.
  guest_set_pointer(ctx, 0, self);
  frame.call(MenuItem_ctor);
  item(self)->vtable = ui_vtable(vtable);
  guest_set_pointer(ctx, 0, self);
  frame.call(MenuItem_Initialize);
}

void finalize_and_destroy(GuestContext* ctx, GuestNamedPlace* place, UiVtable vtable) {
  GuestFrame frame(ctx, place, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The vtable is set back to the given class before Finalize, as a C++ destructor does, so
  // virtual calls made from there reach that class. The memory is not freed here.
  item(ctx->x[19])->vtable = ui_vtable(vtable);
  frame.call(MenuItem_Finalize);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(MenuItem_dtor);
}

void remove_all(GuestFrame& frame, GuestContext* ctx, uint64_t list) {
  // Items go first while the nodes stay linked, because the step to the next node is read after
  // the item has been dropped.
  for (uint64_t n = collection(list)->head; n != 0; n = node(n)->next) drop_item(frame, ctx, list, node(n)->item);
  unlink_all(frame, ctx, list);
}

}  // namespace ui

using namespace ui;

// Sets just the list's own fields; owns_items is left to the collection's constructor.
GUEST_NAMED(KelList_MenuItemNode_ctor, "KelList<MenuItemNode>::KelList()") {
  MenuItemCollection* c = collection(guest_pointer(ctx, 0));
  c->head = 0;
  c->tail = 0;
  c->count = 0;
  c->owns_nodes = 1;
}

// Frees nodes without touching the items they point to.
GUEST_NAMED(KelList_MenuItemNode_dtor, "KelList<MenuItemNode>::~KelList()") {
  GuestFrame frame(ctx, kPlace, 16);
  unlink_all(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(MenuItemCollection_ctor, "MenuItemCollection::MenuItemCollection()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  frame.call(KelList_MenuItemNode_ctor);
  collection(self)->owns_items = 1;
}

// The items must be dropped before the list's destructor, which knows nothing of them and then
// finds an empty list.
GUEST_NAMED(MenuItemCollection_dtor, "MenuItemCollection::~MenuItemCollection()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  remove_all(frame, ctx, ctx->x[19]);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(KelList_MenuItemNode_dtor);
}

// The ownership flags keep their values, so the emptied collection can be filled again.
GUEST_NAMED(MenuItemCollection_RemoveAll, "MenuItemCollection::RemoveAll()") {
  GuestFrame frame(ctx, kPlace, 16);
  remove_all(frame, ctx, guest_pointer(ctx, 0));
}

// Appends at the tail and ignores a null item. On an empty list head and tail both become the new
// node. There is no search for duplicates, so an item added twice gets two nodes.
GUEST_NAMED(MenuItemCollection_AddItem, "MenuItemCollection::AddItem(MenuItem*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (ctx->x[20] == 0) return;
  guest_set_pointer(ctx, 0, sizeof(MenuItemNode));
  frame.call(operator_new);
  const uint64_t n = guest_pointer(ctx, 0);
  MenuItemCollection* c = collection(ctx->x[19]);
  *node(n) = MenuItemNode{0, c->tail, ctx->x[20]};
  if (c->tail != 0) node(c->tail)->next = n;
  c->tail = n;
  if (c->count == 0) c->head = n;
  c->count = arm::add(c->count, 1);
}

GUEST_NAMED(MenuItemCollection_RemoveItem, "MenuItemCollection::RemoveItem(MenuItem*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  uint64_t n = collection(ctx->x[19])->head;
  while (n != 0 && node(n)->item != ctx->x[20]) n = node(n)->next;
  if (n == 0) return;
  // Kept in x21 across the calls in drop_item, which run while the node is still linked.
  ctx->x[21] = n;
  drop_item(frame, ctx, ctx->x[19], ctx->x[20]);
  n = ctx->x[21];
  MenuItemCollection* c = collection(ctx->x[19]);
  const uint64_t prev = node(n)->prev, next = node(n)->next;
  if (prev != 0) node(prev)->next = next;
  if (next != 0) node(next)->prev = prev;
  // Removing the sole node has prev and next both 0, so head and tail become 0 as well.
  if (c->head == n) c->head = next;
  if (c->tail == n) c->tail = prev;
  node(n)->next = 0;
  node(n)->prev = 0;
  if (c->owns_nodes != 0) {
    guest_set_pointer(ctx, 0, n);
    frame.call(operator_delete);
  }
  c = collection(ctx->x[19]);
  c->count = arm::sub(c->count, 1);
}

// Searches from the head, so the item added first wins when ids repeat, and returns null when none
// matches. The item stays in the list.
GUEST_NAMED(MenuItemCollection_GetItem, "MenuItemCollection::GetItem(int)") {
  const int32_t id = guest_int(ctx, 1);
  for (uint64_t n = collection(guest_pointer(ctx, 0))->head; n != 0; n = node(n)->next)
    if (item(node(n)->item)->id == id) {
      guest_return_pointer(ctx, node(n)->item);
      return;
    }
  guest_return_pointer(ctx, 0);
}
