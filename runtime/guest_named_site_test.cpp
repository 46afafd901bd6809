// Hook sites given as a by-name entry + distance.
#include <gtest/gtest.h>

#include "runtime/guest_named.h"
#include "support/synthetic_image.h"

namespace {

void site_target(GuestContext*, uint64_t) {}

TEST(GuestNamedSite, EntryPlusDistanceOnlyWhenPlaced) {
  SyntheticImage image;
  GuestNamedPlace place{site_target, "Test::Site(int)"};
  EXPECT_EQ(guest_named_site(&place, 0x40), 0u);  // not placed
  // The thunk a call through its address makes is no place in the image.
  const uint64_t thunk = guest_named_place_address(&place);
  ASSERT_NE(thunk, 0u);
  EXPECT_EQ(guest_named_site(&place, 0x40), 0u);
  // Placed at image offset 0x3e34cc.
  place.address.store(image.addr(0x3e34cc));
  EXPECT_EQ(guest_named_site(&place, 0x40), 0x3e350cu);
  EXPECT_EQ(guest_named_site(&place, 0), 0x3e34ccu);
}

}  // namespace
