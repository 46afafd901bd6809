# The libFuzzer targets, one line each. Adding a fuzzer is one line here:
#
#   trx_fuzzer(<name> <fuzzer source>
#              [SOURCES <program sources it needs>...]
#              [SEEDS <seed files or folders>...]
#              [LIBS <link libraries>...])
#
# The fuzzer source is a *_fuzz.cpp beside the code it exercises and defines
# extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t). Paths are
# relative to the top of the repository; ${TRX_BUILD} is the main build
# folder (for seeds that the main build makes). Everything is compiled by
# clang with -fsanitize=fuzzer,address,undefined; the registry
# (the function and shim tables and each source's x.guest.h) is generated
# from the listed sources alone. The fuzzer is build/fuzz/<name>_fuzz, and the CTest
# test fuzz_<name> runs it for TRX_FUZZ_SECONDS (20) on a fresh copy of its
# seeds and fails on any crash, sanitizer report, leak or timeout.
#
#   example: trx_fuzzer(settings host/settings_fuzz.cpp SOURCES host/settings.cpp runtime/log.cpp SEEDS host/testdata/settings)

trx_fuzzer(arith runtime/arith_fuzz.cpp)
trx_fuzzer(settings host/settings_fuzz.cpp
           SOURCES host/settings.cpp runtime/input_bindings.cpp runtime/log.cpp runtime/host_layer.cpp
                   runtime/crashlog.cpp
           SEEDS host/testdata/settings)
trx_fuzzer(loader runtime/loader_fuzz.cpp
           SOURCES runtime/loader.cpp runtime/guest.cpp runtime/guest_named.cpp runtime/image.cpp
                   runtime/guest_data_imports.cpp runtime/opensl_ids.cpp runtime/crashlog.cpp
           SEEDS ${TRX_BUILD}/tests/fixtures/libgamecore_fixture.so
                 ${TRX_BUILD}/tests/fixtures/libgamecore_fixture_nosections.so)
trx_fuzzer(zip host/zip_fuzz.cpp
           SOURCES host/zip.cpp host/checksum.cpp runtime/host_layer.cpp runtime/log.cpp runtime/crashlog.cpp
           SEEDS ${TRX_BUILD}/tests/fixtures/import/zips)
trx_fuzzer(edittext host/edittext_fuzz.cpp
           SOURCES host/edittext.cpp enhance/ctrlui_state.cpp runtime/log.cpp runtime/frame_count.cpp)
trx_fuzzer(pack game/engine/resource/pack_fuzz.cpp
           SOURCES game/engine/resource/file_manager.cpp game/engine/resource/readers.cpp
                   game/engine/resource/resource_provider.cpp game/engine/provider.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/cxx_runtime.cpp game/engine/platform/platform_provider.cpp
                   game/engine/platform/platform_state.cpp game/math/math_helpers.cpp
                   runtime/guest.cpp runtime/guest_named.cpp runtime/image.cpp runtime/loader.cpp
                   runtime/guest_data_imports.cpp runtime/opensl_ids.cpp runtime/crashlog.cpp runtime/host_layer.cpp
                   runtime/jni.cpp runtime/java_methods.cpp runtime/java_state.cpp runtime/guest_args.cpp
                   runtime/libc_shims.cpp
                   runtime/printf_shims.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/enh_hook_game.cpp
           SEEDS game/engine/resource/testdata/pack
           LIBS stb)
trx_fuzzer(image game/engine/resource/image_fuzz.cpp
           SOURCES game/engine/resource/texture.cpp game/engine/resource/file_manager.cpp
                   game/engine/resource/readers.cpp game/engine/resource/resource_provider.cpp game/engine/provider.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/cxx_runtime.cpp game/engine/platform/platform_provider.cpp
                   game/engine/platform/platform_state.cpp game/math/math_helpers.cpp game/math/rect.cpp runtime/math_shims.cpp
                   game/math/vectors.cpp game/math/table_sine.cpp
                   render/gles_entry.cpp render/gl_context.cpp render/texture_table.cpp render/gl_draw.cpp
                   render/frame_lists.cpp render/gl_trace.cpp render/texture_dump.cpp render/upscale.cpp
                   render/upscale_image.cpp render/upscale_cache.cpp render/upscale_worker.cpp
                   render/upscale_kernels.cpp render/layout.cpp render/map_layers.cpp render/presentation.cpp
                   runtime/time_shims.cpp runtime/fixed_clock.cpp runtime/canvas_mode.cpp
                   runtime/frame_count.cpp
                   runtime/guest.cpp runtime/guest_named.cpp runtime/image.cpp runtime/loader.cpp
                   runtime/guest_data_imports.cpp runtime/opensl_ids.cpp runtime/crashlog.cpp runtime/host_layer.cpp
                   runtime/jni.cpp runtime/java_methods.cpp runtime/java_state.cpp runtime/guest_args.cpp
                   runtime/libc_shims.cpp
                   runtime/printf_shims.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/enh_hook_game.cpp
           SEEDS game/engine/resource/testdata/image
           LIBS stb)
trx_fuzzer(loader113 engine113/loader113_fuzz.cpp
           SOURCES engine113/loader113.cpp engine113/guest_memory.cpp engine113/jit.cpp engine113/cond_select.cpp engine113/hooks.cpp
                   engine113/libc113.cpp engine113/files113.cpp engine113/format113.cpp engine113/sort113.cpp
                   engine113/threads113.cpp engine113/sl113.cpp engine113/gles113.cpp engine113/chip_hook113.cpp
                   host/checksum.cpp host/save_write.cpp host/dialog_switch.cpp
                   enhance/tweak_clock.cpp enhance/tweak_state.cpp
                   runtime/host_layer.cpp runtime/log.cpp runtime/crashlog.cpp runtime/opensl_kernel.cpp
                   runtime/canvas_mode.cpp runtime/frame_count.cpp runtime/fixed_clock.cpp
                   render/gl_context.cpp render/texture_table.cpp render/gl_draw.cpp render/frame_lists.cpp
                   render/gl_trace.cpp render/texture_dump.cpp render/upscale.cpp render/upscale_image.cpp
                   render/upscale_cache.cpp render/upscale_worker.cpp render/upscale_kernels.cpp render/layout.cpp
                   render/map_layers.cpp render/presentation.cpp
           SEEDS ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_small.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_dtinit.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_fiveexec.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_nosections.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_tls.so
           LIBS dynarmic stb)
trx_fuzzer(text game/engine/text/text_fuzz.cpp
           SOURCES game/engine/platform/buffers.cpp game/engine/platform/cxx_runtime.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/platform_provider.cpp game/engine/platform/platform_state.cpp
                   game/engine/platform/utility.cpp game/engine/provider.cpp game/engine/resource/file_manager.cpp
                   game/engine/resource/readers.cpp game/engine/resource/resource_provider.cpp
                   game/engine/resource/texture.cpp game/engine/text/font.cpp game/engine/text/font_text.cpp
                   game/engine/text/local_strings.cpp game/math/colours.cpp game/math/math_helpers.cpp
                   game/math/rect.cpp game/math/table_sine.cpp game/math/vectors.cpp render/frame_lists.cpp
                   render/gl_context.cpp render/gl_draw.cpp render/gl_trace.cpp render/gles_entry.cpp
                   render/layout.cpp render/map_layers.cpp render/presentation.cpp render/texture_dump.cpp
                   render/texture_table.cpp render/upscale.cpp render/upscale_kernels.cpp runtime/canvas_mode.cpp
                   runtime/crashlog.cpp runtime/frame_count.cpp runtime/guest.cpp runtime/guest_args.cpp
                   runtime/guest_data_imports.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/guest_named.cpp
                   runtime/host_layer.cpp runtime/image.cpp runtime/input_seams.cpp runtime/java_methods.cpp
                   runtime/java_state.cpp runtime/jni.cpp runtime/libc_shims.cpp runtime/loader.cpp
                   runtime/math_shims.cpp
                   runtime/opensl.cpp runtime/printf_shims.cpp runtime/enh_hook_game.cpp
                   render/upscale_image.cpp render/upscale_cache.cpp
                   render/upscale_worker.cpp runtime/time_shims.cpp runtime/fixed_clock.cpp runtime/opensl_ids.cpp
           SEEDS game/engine/text/testdata/text_seeds
           LIBS stb)
trx_fuzzer(sound game/engine/sound/sound_fuzz.cpp
           SOURCES game/engine/sound/sound_readers.cpp game/engine/sound/ogg_reader.cpp
                   game/engine/sound/sound_provider.cpp game/engine/resource/file_manager.cpp
                   game/engine/resource/readers.cpp game/engine/resource/resource_provider.cpp game/engine/provider.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/cxx_runtime.cpp game/engine/platform/platform_provider.cpp
                   game/engine/platform/platform_state.cpp game/math/math_helpers.cpp
                   runtime/guest.cpp runtime/guest_named.cpp runtime/image.cpp runtime/loader.cpp
                   runtime/guest_data_imports.cpp runtime/opensl_ids.cpp runtime/crashlog.cpp runtime/host_layer.cpp
                   runtime/jni.cpp runtime/java_methods.cpp runtime/java_state.cpp runtime/guest_args.cpp runtime/libc_shims.cpp
                   runtime/printf_shims.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/enh_hook_game.cpp
                   tests/support/synthetic_image.cpp
           SEEDS game/engine/sound/testdata/seeds
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(anm game/engine/scene/anm_fuzz.cpp
           SOURCES game/engine/scene/anm_data.cpp game/engine/scene/scene_provider.cpp
                   game/engine/graphics/graphics3d.cpp game/engine/graphics/images.cpp game/engine/graphics/shapes.cpp
                   game/engine/graphics/touch_panel.cpp game/engine/graphics/view.cpp game/engine/scene/primitive.cpp
                   game/math/matrix44.cpp game/math/flip.cpp game/math/quaternion.cpp game/math/projection.cpp
                   game/engine/platform/buffers.cpp game/engine/platform/cxx_runtime.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/platform_provider.cpp game/engine/platform/platform_state.cpp
                   game/engine/platform/utility.cpp game/engine/provider.cpp game/engine/resource/file_manager.cpp
                   game/engine/resource/readers.cpp game/engine/resource/resource_provider.cpp
                   game/engine/resource/texture.cpp game/engine/text/font.cpp game/engine/text/font_text.cpp
                   game/engine/text/local_strings.cpp game/math/colours.cpp game/math/math_helpers.cpp
                   game/math/rect.cpp game/math/table_sine.cpp game/math/vectors.cpp render/frame_lists.cpp
                   render/gl_context.cpp render/gl_draw.cpp render/gl_trace.cpp render/gles_entry.cpp
                   render/layout.cpp render/map_layers.cpp render/presentation.cpp render/texture_dump.cpp
                   render/texture_table.cpp render/upscale.cpp render/upscale_kernels.cpp runtime/canvas_mode.cpp
                   runtime/crashlog.cpp runtime/frame_count.cpp runtime/guest.cpp runtime/guest_args.cpp
                   runtime/guest_data_imports.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/guest_named.cpp
                   runtime/host_layer.cpp runtime/image.cpp runtime/input_seams.cpp runtime/java_methods.cpp
                   runtime/jni.cpp runtime/java_state.cpp runtime/libc_shims.cpp runtime/loader.cpp runtime/math_shims.cpp
                   runtime/opensl.cpp runtime/printf_shims.cpp runtime/enh_hook_game.cpp
                   render/upscale_image.cpp render/upscale_cache.cpp
                   render/upscale_worker.cpp runtime/time_shims.cpp runtime/fixed_clock.cpp runtime/opensl_ids.cpp
           SEEDS game/engine/scene/testdata/anm_seeds
           LIBS stb)
trx_fuzzer(efc game/engine/scene/efc_fuzz.cpp
           SOURCES game/engine/scene/efc_data.cpp game/engine/scene/efc_draw.cpp game/engine/scene/efc_ctrl.cpp
                   game/engine/scene/scene_pool.cpp game/engine/scene/anm_ctrl.cpp game/engine/scene/obj_ctrl.cpp
                   game/engine/scene/particle.cpp game/engine/scene/sprite.cpp game/engine/resource/texture_manager.cpp
                   game/engine/scene/anm_data.cpp game/engine/scene/scene_provider.cpp
                   game/engine/graphics/graphics3d.cpp game/engine/graphics/images.cpp game/engine/graphics/shapes.cpp
                   game/engine/graphics/touch_panel.cpp game/engine/graphics/view.cpp game/engine/scene/primitive.cpp
                   game/math/matrix44.cpp game/math/flip.cpp game/math/quaternion.cpp game/math/projection.cpp
                   game/engine/platform/buffers.cpp game/engine/platform/cxx_runtime.cpp
                   game/engine/platform/files.cpp game/engine/platform/memory_lists.cpp
                   game/engine/platform/platform_provider.cpp game/engine/platform/platform_state.cpp
                   game/engine/platform/utility.cpp game/engine/provider.cpp game/engine/resource/file_manager.cpp
                   game/engine/resource/readers.cpp game/engine/resource/resource_provider.cpp
                   game/engine/resource/texture.cpp game/engine/text/font.cpp game/engine/text/font_text.cpp
                   game/engine/text/local_strings.cpp game/math/colours.cpp game/math/math_helpers.cpp
                   game/math/rect.cpp game/math/table_sine.cpp game/math/vectors.cpp render/frame_lists.cpp
                   render/gl_context.cpp render/gl_draw.cpp render/gl_trace.cpp render/gles_entry.cpp
                   render/layout.cpp render/map_layers.cpp render/presentation.cpp render/texture_dump.cpp
                   render/texture_table.cpp render/upscale.cpp render/upscale_kernels.cpp runtime/canvas_mode.cpp
                   runtime/crashlog.cpp runtime/frame_count.cpp runtime/guest.cpp runtime/guest_args.cpp
                   runtime/guest_data_imports.cpp runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/guest_named.cpp
                   runtime/host_layer.cpp runtime/image.cpp runtime/input_seams.cpp runtime/java_methods.cpp
                   runtime/jni.cpp runtime/java_state.cpp runtime/libc_shims.cpp runtime/loader.cpp runtime/math_shims.cpp
                   runtime/opensl.cpp runtime/printf_shims.cpp runtime/enh_hook_game.cpp
                   render/upscale_image.cpp render/upscale_cache.cpp
                   render/upscale_worker.cpp runtime/time_shims.cpp runtime/fixed_clock.cpp runtime/opensl_ids.cpp
           SEEDS game/engine/scene/testdata/efc_seeds
           LIBS stb)
# The game code's fuzz targets link the whole game area (its folders' sources,
# tests and drivers left out) and the engine, math, runtime and renderer files
# it reaches.
if(TRX_ROOT)
  set(trx_fuzz_root ${TRX_ROOT})
else()
  set(trx_fuzz_root ${CMAKE_SOURCE_DIR})
endif()
file(GLOB_RECURSE trx_game_fuzz_sources CONFIGURE_DEPENDS RELATIVE ${trx_fuzz_root}
     ${trx_fuzz_root}/game/core/*.cpp ${trx_fuzz_root}/game/ui/*.cpp ${trx_fuzz_root}/game/field/*.cpp
     ${trx_fuzz_root}/game/battle/*.cpp ${trx_fuzz_root}/game/menu/*.cpp)
list(FILTER trx_game_fuzz_sources EXCLUDE REGEX "_(test|gputest|wintest|e2etest|bench|fuzz)\\.cpp$")
list(FILTER trx_game_fuzz_sources EXCLUDE REGEX "/(testdata|reference)/")
list(APPEND trx_game_fuzz_sources
     game/engine/sound/sound_provider.cpp game/engine/graphics/touch_panel.cpp game/engine/graphics/view.cpp
     game/engine/scene/scene_provider.cpp game/math/quaternion.cpp game/engine/sound/ogg_reader.cpp
     game/engine/sound/sound_readers.cpp game/math/projection.cpp game/math/matrix44.cpp
     game/engine/scene/efc_draw.cpp game/engine/sound/sound_manager.cpp game/engine/sound/sound_data_manager.cpp
     game/engine/scene/efc_data.cpp game/engine/scene/anm_data.cpp game/engine/scene/sprite.cpp
     game/engine/scene/particle.cpp game/engine/scene/obj_ctrl.cpp game/engine/scene/efc_ctrl.cpp
     game/engine/scene/anm_ctrl.cpp game/engine/scene/scene_pool.cpp game/math/flip.cpp
     game/engine/scene/primitive.cpp game/engine/platform/platform_functions.cpp game/engine/graphics/shapes.cpp
     game/math/camera.cpp
     game/engine/graphics/graphics3d.cpp game/engine/graphics/images.cpp game/engine/resource/texture_manager.cpp
     game/engine/platform/buffers.cpp game/engine/platform/cxx_runtime.cpp game/engine/platform/files.cpp
     game/engine/platform/memory_lists.cpp game/engine/platform/platform_provider.cpp
     game/engine/platform/platform_state.cpp game/engine/platform/utility.cpp game/engine/provider.cpp
     game/engine/resource/file_manager.cpp game/engine/resource/readers.cpp
     game/engine/resource/resource_provider.cpp game/engine/resource/texture.cpp game/engine/text/font.cpp
     game/engine/text/font_text.cpp game/engine/text/local_strings.cpp game/engine/text/text_input.cpp
     game/math/colours.cpp game/math/math_helpers.cpp game/math/rect.cpp game/math/table_sine.cpp game/math/vectors.cpp
     render/frame_lists.cpp render/gl_context.cpp render/gl_draw.cpp render/gl_trace.cpp render/gles_entry.cpp
     render/layout.cpp render/map_layers.cpp render/presentation.cpp render/texture_dump.cpp render/texture_table.cpp
     render/upscale.cpp render/upscale_kernels.cpp runtime/canvas_mode.cpp runtime/crashlog.cpp
     runtime/frame_count.cpp runtime/guest.cpp runtime/guest_args.cpp runtime/guest_data_imports.cpp
     runtime/guest_hooks.cpp runtime/hook_switches.cpp runtime/guest_named.cpp runtime/host_layer.cpp
     runtime/image.cpp runtime/input_seams.cpp runtime/java_methods.cpp runtime/java_state.cpp runtime/jni.cpp
     runtime/libc_shims.cpp runtime/loader.cpp runtime/math_shims.cpp runtime/opensl.cpp runtime/printf_shims.cpp
     runtime/enh_hook_game.cpp render/upscale_image.cpp render/upscale_cache.cpp render/upscale_worker.cpp
     runtime/time_shims.cpp runtime/fixed_clock.cpp runtime/opensl_ids.cpp
     runtime/rule_limits.cpp host/save_file.cpp host/save_checks.cpp host/save_write.cpp host/dialog_switch.cpp)
trx_fuzzer(masterdata game/core/data/masterdata_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/masterdata
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(model game/core/draw/model_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS game/core/draw/testdata/model_seeds
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(messages game/core/data/messages_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/messages
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(save game/core/save/save_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/save
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(storydata game/core/data/storydata_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/storydata
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(equip game/menu/equip_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/equip
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(menu_state game/menu/menu_state_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/menu_state
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(bootfiles game/core/top/bootfiles_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/bootfiles
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(effectpack game/battle/effectpack_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/effectpack
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(battledata game/battle/battledata_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/battledata
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(bscript game/battle/bscript_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/battledata
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(battleturn game/battle/battleturn_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS game/battle/testdata/battleturn
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(mapfiles game/field/mapfiles_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/mapfiles
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(fieldres game/field/fieldres_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/fieldres
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(eventdata game/field/eventdata_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/eventdata
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(minimap game/field/minimap_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources}
           SEEDS ${TRX_BUILD}/fuzz-seeds/minimap
           LIBS vorbisfile vorbis ogg stb)
trx_fuzzer(textfit enhance/textfit_fuzz.cpp
           SOURCES ${trx_game_fuzz_sources} enhance/textfit_rules.cpp enhance/textfit_table.cpp enhance/textfit_layout.cpp enhance/enh_calls.cpp
                   enhance/ctrlui_state.cpp enhance/ctrlui_flags.cpp enhance/ctrlui_band.cpp enhance/wide_state.cpp enhance/padui_scene.cpp
                   enhance/langpack.cpp enhance/langpack_active.cpp host/checksum.cpp runtime/game_object.cpp
           SEEDS enhance/testdata/textfit
           LIBS vorbisfile vorbis ogg stb)
# The shipped language pack's text, compiled in as the program has it.
if(TARGET textfit_fuzz)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/langpack_text.cpp
  COMMAND ${Python3_EXECUTABLE} ${TRX_ROOT}/tools/embed_text.py ${TRX_ROOT}/enhance/langpack_es.txt
          ${CMAKE_CURRENT_BINARY_DIR}/langpack_text.cpp kLangPackText
  DEPENDS ${TRX_ROOT}/tools/embed_text.py ${TRX_ROOT}/enhance/langpack_es.txt
  VERBATIM)
target_sources(textfit_fuzz PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/langpack_text.cpp)
endif()
trx_fuzzer(langpack enhance/langpack_fuzz.cpp SOURCES enhance/langpack.cpp host/checksum.cpp
           SEEDS enhance/testdata/langpack)
