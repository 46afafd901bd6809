// Registrations of the registry test (registry_test.cpp), generated into
// that test's own tables.
#include "runtime/guest.h"
#include "testdata/named_fixture.guest.h"

GUEST_FUNCTION(fixture_at_offset, 0x1230, "Fixture::AtOffset") { ctx->x[0] = kOffset; }

GUEST_NAMED(fixture_name, "Fixture::Name") { ctx->x[0] = guest_addr(kName); }

GUEST_NAMED(fixture_sum, "Fixture::Sum") { ctx->x[0] += ctx->x[1]; }
