// Watches the Java calls of translated code at the JNI function table: every
// GetStaticMethodID ("lookup <name>") and every CallStatic*Method ("call
// <name>", with its first three arguments after the method id), passed on to
// the host's Java side unless the test answers the method itself (the Java
// side is the edge of the system). One spy at a time, on the game thread;
// the table is restored when it goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/guest.h"
#include "runtime/jni.h"

class JniSpy {
 public:
  struct Call {
    std::string line;  // "lookup getLanguage", "call getLanguage"
    uint64_t args[3];  // x3..x5 of a call: the method's first arguments
  };
  // Leaves the method's answer in the context (x0), in the host's place.
  using Answer = std::function<void(GuestContext*)>;

  JniSpy() {
    active_ = this;
    install(std::make_index_sequence<kLast - kFirst + 1>{});
  }
  ~JniSpy() {
    for (int s = kFirst; s <= kLast; ++s) guest_write<uint64_t>(jni_env_table() + 8ull * s, saved_[s - kFirst]);
    active_ = nullptr;
  }
  JniSpy(const JniSpy&) = delete;
  JniSpy& operator=(const JniSpy&) = delete;

  void answer(const std::string& method, Answer a) { answers_[method] = std::move(a); }
  void clear() { calls_.clear(); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const Call& c : calls_) out.push_back(c.line);
    return out;
  }

  // The text of a Java string argument; "<null>" for none, "<not a string>".
  static std::string string_at(uint64_t object) {
    if (object == 0) return "<null>";
    const auto* o = reinterpret_cast<const JniObject*>(object);
    if (!jni_object_is_live(o) || o->kind != kJniString) return "<not a string>";
    return o->text;
  }

 private:
  static constexpr int kGetStaticMethodID = 113, kFirst = 113, kLast = 143;

  template <size_t... I>
  void install(std::index_sequence<I...>) {
    ((saved_[I] = guest_read<uint64_t>(jni_env_table() + 8ull * (kFirst + I)),
      guest_write<uint64_t>(jni_env_table() + 8ull * (kFirst + I), guest_thunk_for(&slot<kFirst + I>, "jni spy"))),
     ...);
  }

  template <int Slot>
  static void slot(GuestContext* ctx, uint64_t) {
    JniSpy* spy = active_;
    if (Slot == kGetStaticMethodID) {
      spy->calls_.push_back({std::string("lookup ") + guest_ptr<const char>(ctx->x[2]), {}});
    } else {
      const auto* method = reinterpret_cast<const JniObject*>(ctx->x[2]);
      const std::string name = method != nullptr ? method->text : "<no method>";
      spy->calls_.push_back({"call " + name, {ctx->x[3], ctx->x[4], ctx->x[5]}});
      auto it = spy->answers_.find(name);
      if (it != spy->answers_.end()) {
        it->second(ctx);
        return;
      }
    }
    guest_call_indirect(ctx, spy->saved_[Slot - kFirst]);
  }

  static inline JniSpy* active_ = nullptr;
  std::array<uint64_t, kLast - kFirst + 1> saved_{};
  std::vector<Call> calls_;
  std::map<std::string, Answer> answers_;
};
