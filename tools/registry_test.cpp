// The registration forms end to end: testdata/named_fixture.cpp goes through
// the generator into this executable's own tables.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/guest.h"
#include "testdata/named_fixture.guest.h"

namespace {

TEST(Registry, AFunctionSeesItsOffsetAndIsInTheFunctionMap) {
  GuestContext ctx{};
  fixture_at_offset(&ctx);
  EXPECT_EQ(ctx.x[0], 0x1230u);
  ASSERT_EQ(guest_function_map_count, 1u);
  EXPECT_EQ(guest_function_map[0].offset, 0x1230u);
  EXPECT_EQ(guest_function_map[0].fn, &fixture_at_offset);
  EXPECT_STREQ(guest_function_names[0], "Fixture::AtOffset");
}

TEST(Registry, NamedFunctionsAreListedByNameOutsideTheFunctionMap) {
  ASSERT_EQ(guest_named_function_count, 2u);
  EXPECT_STREQ(guest_named_functions[0].name, "Fixture::Name");
  EXPECT_EQ(guest_named_functions[0].fn, &fixture_name);
  EXPECT_STREQ(guest_named_functions[1].name, "Fixture::Sum");
  EXPECT_EQ(guest_named_functions[1].fn, &fixture_sum);
  for (uint64_t i = 0; i < guest_function_map_count; ++i) {
    EXPECT_NE(guest_function_map[i].fn, &fixture_name);
    EXPECT_NE(guest_function_map[i].fn, &fixture_sum);
  }
}

TEST(Registry, ANamedFunctionIsCalledDirectlyOrThroughItsThunk) {
  GuestContext ctx{};
  fixture_name(&ctx);  // the body sees its game name
  EXPECT_STREQ(reinterpret_cast<const char*>(ctx.x[0]), "Fixture::Name");

  uint64_t sum = guest_named_address(fixture_sum);
  EXPECT_EQ(guest_named_address(fixture_sum), sum);  // one thunk, made once
  EXPECT_NE(guest_named_address(fixture_name), sum);
  EXPECT_STREQ(guest_thunk_name(sum), "Fixture::Sum");
  EXPECT_EQ(guest_lookup_function(sum), &fixture_sum);
  const uint64_t args[2] = {40, 2};
  EXPECT_EQ(guest_call(&ctx, sum, 2, args), 42u);
}

TEST(RegistryDeathTest, OnlyNamedFunctionsHaveANamedAddress) {
  EXPECT_DEATH(guest_named_address(fixture_at_offset), "is not registered by name");
}

}  // namespace
