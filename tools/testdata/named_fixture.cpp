// Registrations of the registry test (registry_test.cpp), generated into
// that test's own tables. The Fixture names are those that
// libgamecore_named.so (tests/fixtures/named_game.cpp) exports, but for
// Fixture::Later.
#include "runtime/guest.h"
#include "testdata/named_fixture.guest.h"

GUEST_FUNCTION(fixture_at_offset, 0x1230, "Fixture::AtOffset()") { ctx->x[0] = kOffset; }

GUEST_NAMED(fixture_name, "Fixture::Name() const") { ctx->x[0] = guest_addr(kName); }

GUEST_NAMED(fixture_sum, "Fixture::Sum(long, long)") { ctx->x[0] += ctx->x[1]; }

// Leaves x0 (this) as it is; x1 the address of its place.
GUEST_NAMED(fixture_constructor, "Fixture::Fixture()") { ctx->x[1] = guest_addr(kPlace); }

GUEST_NAMED(fixture_read, "Fixture::Read(void*, int)") { guest_return_int(ctx, guest_int(ctx, 2) + 1000); }

GUEST_NAMED_PENDING(fixture_later, "Fixture::Later(char const*)");
