/*
 * Opens libasound at run time and installs either an empty message handler or null, chosen by
 * whether TRX_AUDIO_LOG exists in the environment at each call.
 */
#include "runtime/alsa_messages.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// snd_lib_error_handler_t: file, line, function, error number, format, ...
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler);

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool alsa_messages_apply() {
  // The static initialiser runs once, so a failed dlopen is remembered too and later calls return
  // false without retrying.
  static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // never closed
  if (library == nullptr) return false;
  auto set_handler = reinterpret_cast<AlsaSetHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set_handler == nullptr) return false;
  set_handler(std::getenv("TRX_AUDIO_LOG") != nullptr ? nullptr : ignore_alsa_message);
  return true;
}
