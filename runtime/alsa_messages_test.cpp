// ALSA's messages on a PCM that does not exist: ALSA prints "Unknown PCM"
// itself unless the handler is set; TRX_AUDIO_LOG puts its printing back.
#include "runtime/alsa_messages.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using PcmOpen = int (*)(void**, const char*, int, int);

TEST(AlsaMessages, SilencedUnlessTheAudioLogIsOn) {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) GTEST_SKIP() << "no libasound.so.2";
  auto pcm_open = reinterpret_cast<PcmOpen>(dlsym(library, "snd_pcm_open"));
  ASSERT_NE(pcm_open, nullptr);
  struct Case {
    bool audio_log;
    bool printed;
  };
  // Off, on, and off again: each call sets the handler afresh.
  for (const Case c : {Case{false, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.audio_log ? "TRX_AUDIO_LOG set" : "TRX_AUDIO_LOG unset");
    if (c.audio_log)
      setenv("TRX_AUDIO_LOG", "1", 1);
    else
      unsetenv("TRX_AUDIO_LOG");
    ASSERT_TRUE(alsa_messages_apply());
    void* pcm = nullptr;
    testing::internal::CaptureStderr();
    const int result = pcm_open(&pcm, "trx_no_such_pcm", 0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(result, 0);
    if (c.printed)
      EXPECT_THAT(err, HasSubstr("Unknown PCM trx_no_such_pcm"));
    else
      EXPECT_THAT(err, Not(HasSubstr("ALSA lib")));
  }
  unsetenv("TRX_AUDIO_LOG");
  dlclose(library);
}

}  // namespace
