// The indirect operands of the event script's references and conditions.
#pragma once

#include <cstdint>
#include <iterator>

#include "game/field/field_class.h"
#include "runtime/guest.h"

namespace field_references {

// Variable `index` of the shared area V2; 0 outside its 32 variables.
inline int32_t v2(const FieldClass* f, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(std::size(f->vars_v2)) ? f->vars_v2[index] : 0;
}

// The handler values of a comparison table's relations, in the order !=,
// ==, >, <, >=, <=, &, |.
using Relations = uint8_t[8];

// The relation that entry `op` of the byte table at image offset `table`
// selects, tested signed; a value none of the handlers carries is fatal.
bool relation_holds(GuestContext* ctx, uint64_t table, const Relations& handlers, uint32_t op, int32_t a, int32_t b);

}  // namespace field_references
