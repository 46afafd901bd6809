// Records the JNI calls of translated code at the JNI function table, in
// front of the host's functions: every static method lookup and static call
// (slots 113..143), FindClass, ThrowNew (its message), NewStringUTF, GetArrayLength, GetIntArrayElements and
// ReleaseIntArrayElements. A call goes on to the host's Java side unless the
// test answers its method itself (the Java side is the edge of the system).
// One recorder at a time, on the game thread; the table is restored when it
// goes.
//
// lines() gives each call in full, a static call's arguments read by its
// method's signature (strings as their text, floats as %f; a ...V form's
// from its va_list):
//   "GetStaticMethodID drawFont (Ljava/lang/String;IF)[I"
//   "CallStaticObjectMethod drawFont A 24 13.241379"
//   "NewStringUTF A", "GetArrayLength", "GetIntArrayElements", "ReleaseIntArrayElements"
// java() gives the Java methods alone: "lookup getLanguage", "call getLanguage"
// (java_calls() their records, with each call's first arguments).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_access.h"
#include "runtime/guest_args.h"
#include "runtime/jni.h"

class JniRecorder {
 public:
  struct Call {
    int slot;
    std::string line;    // in full, as lines() gives it
    std::string method;  // the Java method looked up or called, "" for the other functions
    uint64_t args[3];    // x3..x5 of a static call (a V form: from its va_list): the first arguments
  };
  // Leaves the method's answer in the context (x0), in the host's place.
  using Answer = std::function<void(GuestContext*)>;

  JniRecorder() {
    active_ = this;
    install(std::make_index_sequence<kLastStatic - kFirstStatic + 1>{});
    install_one<kFindClass>();
    install_one<kThrowNew>();
    install_one<kNewStringUTF>();
    install_one<kGetArrayLength>();
    install_one<kGetIntArrayElements>();
    install_one<kReleaseIntArrayElements>();
  }
  ~JniRecorder() {
    for (const auto& [slot, original] : saved_) guest_write<uint64_t>(jni_env_table() + 8ull * slot, original);
    active_ = nullptr;
  }
  JniRecorder(const JniRecorder&) = delete;
  JniRecorder& operator=(const JniRecorder&) = delete;

  void answer(const std::string& method, Answer a) { answers_[method] = std::move(a); }
  void clear() { calls_.clear(); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const Call& c : calls_) out.push_back(c.line);
    return out;
  }
  // The static method lookups and calls alone.
  std::vector<Call> java_calls() const {
    std::vector<Call> out;
    for (const Call& c : calls_)
      if (c.slot >= kFirstStatic && c.slot <= kLastStatic) out.push_back(c);
    return out;
  }
  std::vector<std::string> java() const {
    std::vector<std::string> out;
    for (const Call& c : java_calls()) out.push_back((c.slot == kGetStaticMethodID ? "lookup " : "call ") + c.method);
    return out;
  }
  // The lines that begin with `prefix`.
  int count(const std::string& prefix) const {
    int n = 0;
    for (const Call& c : calls_) n += c.line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // The text of a Java string argument; "<null>" for none, "<not a string>".
  static std::string string_at(uint64_t object) {
    if (object == 0) return "<null>";
    const auto* o = reinterpret_cast<const JniObject*>(object);
    if (!jni_object_is_live(o) || o->kind != kJniString) return "<not a string>";
    return o->text;
  }

 private:
  static constexpr int kGetStaticMethodID = 113, kFirstStatic = 113, kLastStatic = 143;
  static constexpr int kFindClass = 6, kThrowNew = 14;
  static constexpr int kNewStringUTF = 167, kGetArrayLength = 171, kGetIntArrayElements = 187,
                       kReleaseIntArrayElements = 195;

  template <size_t... I>
  void install(std::index_sequence<I...>) {
    (install_one<kFirstStatic + static_cast<int>(I)>(), ...);
  }
  template <int Slot>
  void install_one() {
    const uint64_t at = jni_env_table() + 8ull * Slot;
    saved_[Slot] = guest_read<uint64_t>(at);
    guest_write<uint64_t>(at, guest_thunk_for(&slot<Slot>, "jni recorder"));
  }

  // A C string of guest memory; "<null>" for none.
  static std::string text_at(uint64_t address) { return address != 0 ? guest_ptr<const char>(address) : "<null>"; }

  // JNI's name of a slot.
  static std::string function_name(int slot) {
    switch (slot) {
      case kGetStaticMethodID:
        return "GetStaticMethodID";
      case kFindClass:
        return "FindClass";
      case kThrowNew:
        return "ThrowNew";
      case kNewStringUTF:
        return "NewStringUTF";
      case kGetArrayLength:
        return "GetArrayLength";
      case kGetIntArrayElements:
        return "GetIntArrayElements";
      case kReleaseIntArrayElements:
        return "ReleaseIntArrayElements";
    }
    static const char* const types[] = {"Object", "Boolean", "Byte",  "Char",   "Short",
                                        "Int",    "Long",    "Float", "Double", "Void"};
    static const char* const forms[] = {"", "V", "A"};
    const int k = slot - (kGetStaticMethodID + 1);
    return std::string("CallStatic") + types[k / 3] + "Method" + forms[k % 3];
  }

  // A static call's arguments by the method's signature, read from `source`
  // (the variadic form's x3.. and d0.., or the V form's va_list).
  static std::string arguments(GuestArgSource* source, const char* signature) {
    std::string out;
    if (signature == nullptr || *signature != '(') return out;
    for (const char* p = signature + 1; *p != '\0' && *p != ')'; ++p) {
      const bool array = *p == '[';
      while (*p == '[') ++p;
      if (*p == 'L')
        while (p[1] != '\0' && *p != ';') ++p;
      if (*p == '\0') break;
      char text[64];
      if (array || *p == ';') {
        const uint64_t object = guest_arg_next_int(source);
        out += ' ' + (array ? std::string("<array>") : string_at(object));
        continue;
      }
      if (*p == 'F' || *p == 'D')
        std::snprintf(text, sizeof text, "%f", guest_arg_next_double(source));
      else if (*p == 'J')
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(guest_arg_next_int(source)));
      else
        std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(guest_arg_next_int(source)));
      out += ' ';
      out += text;
    }
    return out;
  }

  template <int Slot>
  static void slot(GuestContext* ctx, uint64_t) {
    JniRecorder* r = active_;
    Call c{Slot, function_name(Slot), "", {}};
    if (Slot == kGetStaticMethodID) {
      c.method = text_at(ctx->x[2]);
      c.line += " " + c.method + " " + text_at(ctx->x[3]);
    } else if (Slot == kFindClass) {
      c.line += " " + text_at(ctx->x[1]);
    } else if (Slot == kThrowNew) {
      c.line += " " + text_at(ctx->x[2]);
    } else if (Slot == kNewStringUTF) {
      c.line += " " + text_at(ctx->x[1]);
    } else if (Slot > kFirstStatic && Slot <= kLastStatic) {
      const auto* method = reinterpret_cast<const JniObject*>(ctx->x[2]);
      c.method = method != nullptr ? method->text : "<no method>";
      c.line += " " + c.method;
      const int form = (Slot - kFirstStatic - 1) % 3;  // 0 variadic, 1 va_list, 2 jvalue array
      c.args[0] = ctx->x[3], c.args[1] = ctx->x[4], c.args[2] = ctx->x[5];
      if (form < 2 && method != nullptr) {
        GuestArgSource source;
        if (form == 0)
          guest_args_from_registers(&source, ctx, 3, 0);
        else
          guest_args_from_va_list(&source, ctx, ctx->x[3]);
        c.line += arguments(&source, method->text2);
        if (form == 1) {
          guest_args_from_va_list(&source, ctx, ctx->x[3]);
          for (uint64_t& a : c.args) a = guest_arg_next_int(&source);
        }
      }
    }
    r->calls_.push_back(c);
    if (Slot > kFirstStatic && Slot <= kLastStatic) {
      auto it = r->answers_.find(c.method);
      if (it != r->answers_.end()) {
        it->second(ctx);
        return;
      }
    }
    guest_call_indirect(ctx, r->saved_[Slot]);
  }

  static inline JniRecorder* active_ = nullptr;
  std::map<int, uint64_t> saved_;
  std::vector<Call> calls_;
  std::map<std::string, Answer> answers_;
};
