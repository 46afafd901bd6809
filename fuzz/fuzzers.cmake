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
trx_fuzzer(loader113 engine113/loader113_fuzz.cpp
           SOURCES engine113/loader113.cpp engine113/guest_memory.cpp engine113/jit.cpp engine113/hooks.cpp
                   engine113/cond_select.cpp engine113/libc113.cpp engine113/files113.cpp engine113/format113.cpp
                   engine113/sort113.cpp
                   engine113/threads113.cpp engine113/sl_iid_seam.cpp engine113/gles_shim_seam.cpp
                   engine113/sl_shim_seam.cpp host/checksum.cpp host/save_write.cpp host/dialog_switch.cpp
                   enhance/tweak_clock_seam.cpp
                   runtime/host_layer.cpp runtime/log.cpp runtime/crashlog.cpp
           SEEDS ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_small.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_dtinit.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_fiveexec.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_nosections.so
                 ${TRX_BUILD}/tests/fixtures/gamecore113/libgamecore_tls.so
           LIBS dynarmic)
