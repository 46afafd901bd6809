// The renderer's frame number, the TRX_GL_TRACE frame window, TRX_DUMP_TEX
// and the per-entry-point call counts.
#pragma once

#include <cstdint>

// Number of finished frames.
int32_t gl_render_frame_number();
// Called by the end of frame once the frame's draws are done: the frame
// number advances and the trace window is evaluated for the next frame.
void gl_trace_frame_finished();
// Called by the frame loop after every end of frame: the per-frame call
// counts start again.
void gl_trace_end_frame();
// Whether the renderer wants the game paused: never.
bool gpu_pause_requested();

// Parses a TRX_GL_TRACE value into the first and last traced frame.
void gl_trace_parse_window(const char* value, int32_t* first, int32_t* last);
// Sets the window directly and marks the variable as read (tests).
void gl_trace_set_window(int32_t first, int32_t last);
void gl_trace_reset_for_tests();

// TRX_DUMP_TEX: upload counter (one more per glTexImage2D call).
uint32_t gl_dump_tex_counter();
void gl_dump_tex_reset_for_tests();

// Call counts of the entry points (all but glGetError and glIsTexture).
enum GlCallId : int {
#define GL_CALL_ID(name) kCall_##name,
#include "render/gl_calls.inc"
#undef GL_CALL_ID
  kGlCallCount
};
// Counts one call of an entry point; true when its trace line is wanted.
bool gl_call_count(GlCallId id);
uint64_t gl_call_total(GlCallId id);
uint64_t gl_call_frame(GlCallId id);
const char* gl_call_name(GlCallId id);
// Writes each counted call's trace line to a file ("glBindTexture(%#x, %u)"
// and so on, a "---- frame %d: %ld calls" line at each end of frame).
// Switched on by TRX_GL_CALLS=path at the first call; false when the file
// cannot be opened.
bool gl_call_trace_open(const char* path);
void gl_call_trace_close();
bool gl_call_tracing();
void gl_call_trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
