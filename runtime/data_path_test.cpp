/*
 * Checks the setter's length limit from both sides on the one process-wide path.
 */
#include "runtime/data_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GuestDataPath, SetAndRefusedWhenTooLong) {
  EXPECT_STREQ(guest_data_path(), "trx-data");
  EXPECT_EQ(guest_data_path_set("/home/p/.local/share/TesseraRealms/saves"), 0);
  EXPECT_STREQ(guest_data_path(), "/home/p/.local/share/TesseraRealms/saves");
  // 1,023 characters and the terminating null fill the 1,024-byte buffer exactly.
  const std::string longest(kGuestDataPathSize - 1, 'a');
  EXPECT_EQ(guest_data_path_set(longest.c_str()), 0);
  EXPECT_EQ(guest_data_path(), longest);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(guest_data_path_set((longest + "b").c_str()), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(guest_data_path(), longest);  // a cut path would name another folder
  EXPECT_EQ(guest_data_path_set(nullptr), -1);
  // Puts the default back, since the path outlives this test.
  guest_data_path_set("trx-data");
}

}  // namespace
