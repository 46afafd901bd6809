// KelTextInputControl over the Java side's createEditText, isEditTextExec and
// getEditText.
#include "game/engine/text/text_input.h"

#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_list_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/text/text_input.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Runs one text entry on the control's ended flag. StartInput opens the box and clears the flag,
// Update polls the Java side until the box has closed, then sets the flag and stores a copy of the
// text. IsEndInput and GetText only read that state, and Finalize frees the copy and returns the
// control to idle, ready for another StartInput.
KelTextInputControl* control(uint64_t self) { return guest_ptr<KelTextInputControl>(self); }
uint64_t role(ResourceRole r) { return resource_role(r); }

}  // namespace

// Leaves max_length as it was. With ended at 1, Update returns at once until StartInput has run.
GUEST_NAMED(KelTextInputControl_KelTextInputControl, "KelTextInputControl::KelTextInputControl()") {
  KelTextInputControl* c = control(guest_pointer(ctx, 0));
  for (int32_t& v : c->rect) v = 0;
  c->text = 0;
  c->ended = 1;
}

GUEST_NAMED(KelTextInputControl_SetRect, "KelTextInputControl::SetRect(int, int, int, int)") {
  KelTextInputControl* c = control(guest_pointer(ctx, 0));
  for (int i = 0; i < 4; ++i) c->rect[i] = guest_int(ctx, 1 + i);
}

// Opens the Java side's text box with the default text and the maximum
// length; the input runs until Update sees the box closed.
GUEST_NAMED(KelTextInputControl_StartInput, "KelTextInputControl::StartInput(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The arguments are read before the first JNI call, because calls pass their own arguments
  // through the same context.
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t text = guest_pointer(ctx, 1);
  const int32_t max_length = guest_int(ctx, 2);
  control(self)->max_length = max_length;
  const uint64_t method =
      jni_static_method(frame, ctx, role(ResourceRole::kEditTextMethod), role(ResourceRole::kEditTextSignature));
  const uint64_t string = jni_call(frame, ctx, kJniNewStringUTF, {text});
  jni_call(frame, ctx, kJniCallStaticVoidMethod,
           {engine_activity_class(), method, string, static_cast<uint32_t>(max_length)});
  control(self)->ended = 0;
  guest_return_bool(ctx, true);
}

// Nothing while no input runs or the box is open; once it has closed, the
// input ends with a copy of the box's text (empty when it gave none). An
// earlier text is not freed.
GUEST_NAMED(KelTextInputControl_Update, "KelTextInputControl::Update()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (control(self)->ended != 0) return;
  // Only the low byte carries the Java boolean, so a register value of 0x100 counts as false.
  const bool open = (jni_call_static(frame, ctx, role(ResourceRole::kEditTextExecMethod),
                                     role(ResourceRole::kBooleanSignature), kJniCallStaticBooleanMethod) &
                     0xff) != 0;
  if (open) return;
  // Set before the text is fetched, so the input ends on either branch below and later calls
  // return early, which keeps the copy to one.
  control(self)->ended = 1;
  const uint64_t string = jni_call_static(frame, ctx, role(ResourceRole::kGetEditTextMethod),
                                          role(ResourceRole::kGetEditTextSignature), kJniCallStaticObjectMethod);
  const uint64_t chars = jni_call(frame, ctx, kJniGetStringUTFChars, {string, 0});
  if (chars != 0) {
    // For "Aria" n is 4 and the block takes 5 bytes, the last for the terminator. If the
    // allocation gives 0, text stays 0 although the input has ended, and chars is still released.
    const uint64_t n = call_strlen(frame, ctx, chars);
    const uint64_t text = call_lasting_malloc(frame, ctx, n + 1);
    control(self)->text = text;
    if (text != 0) call_strcpy(frame, ctx, text, chars);
    jni_call(frame, ctx, kJniReleaseStringUTFChars, {string, chars});
  } else {
    const uint64_t text = call_lasting_malloc(frame, ctx, 1);
    control(self)->text = text;
    if (text != 0) guest_write<uint8_t>(text, 0);
  }
}

GUEST_NAMED(KelTextInputControl_IsEndInput, "KelTextInputControl::IsEndInput()") {
  guest_return_bool(ctx, control(guest_pointer(ctx, 0))->ended != 0);
}

GUEST_NAMED(KelTextInputControl_GetText, "KelTextInputControl::GetText()") {
  // The control keeps ownership: the pointer holds until Finalize frees the block, and is 0 before
  // an input has ended.
  guest_return_pointer(ctx, control(guest_pointer(ctx, 0))->text);
}

GUEST_NAMED(KelTextInputControl_EndInput, "KelTextInputControl::EndInput()") { guest_return_bool(ctx, true); }

GUEST_NAMED(KelTextInputControl_Finalize, "KelTextInputControl::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t text = control(self)->text;
  if (text != 0) {
    guest_set_pointer(ctx, 0, text);
    frame.call(FREE_);
  }
  // Clearing text makes a second Finalize skip the free; max_length is kept.
  KelTextInputControl* c = control(self);
  for (int32_t& v : c->rect) v = 0;
  c->text = 0;
  c->ended = 1;
}
