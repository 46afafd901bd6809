/* A stand-in for the 1.1.3 engine, for the launcher tests: the four exports
 * (FAKE_NO_IMPORT leaves out trx113_set_import, FAKE_NO_OPTIONAL the
 * prototype entry and trx113_set_saveio). An entry writes what it received
 * to the file TRX_FAKE113_RECORD names: the entry, argc, argv, the
 * variables a launch sets and which callbacks it was given; with
 * TRX_FAKE113_EXPORT set it also calls the save export it was given and
 * records its result and message. It returns TRX_FAKE113_CODE, or faults
 * when TRX_FAKE113_CRASH is set. */
#include <stdio.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

typedef int (*SaveIo)(char* message, unsigned long long size);

static void (*g_import)(unsigned version);
static SaveIo g_save_import, g_save_export;

static int record(const char* entry, int argc, char** argv) {
  static const char* const variables[] = {"TRX113_DATA", "TRX113_JITDIR", "TRX_LAUNCHER", "TRX_SETTINGS",
                                          "TRX_SETTINGS_LAUNCHER"};
  const char* path = getenv("TRX_FAKE113_RECORD");
  if (path != NULL && path[0] != '\0') {
    FILE* f = fopen(path, "w");
    if (f == NULL) return 99;
    fprintf(f, "entry=%s\nargc=%d\n", entry, argc);
    for (int i = 0; i < argc; ++i) fprintf(f, "argv[%d]=%s\n", i, argv[i] != NULL ? argv[i] : "(null)");
    fprintf(f, "argv[argc]=%s\n", argv[argc] == NULL ? "null" : "not null");
    for (size_t i = 0; i < sizeof variables / sizeof variables[0]; ++i) {
      const char* v = getenv(variables[i]);
      fprintf(f, "%s=%s\n", variables[i], v != NULL ? v : "(unset)");
    }
    fprintf(f, "import=%s\nsaveio=%s\n", g_import != NULL ? "set" : "none",
            g_save_import != NULL && g_save_export != NULL ? "set" : "none");
    if (getenv("TRX_FAKE113_EXPORT") != NULL && g_save_export != NULL) {
      char message[512] = "";
      int result = g_save_export(message, sizeof message);
      fprintf(f, "save_export=%d %s\n", result, message);
    }
    fclose(f);
  }
  if (getenv("TRX_FAKE113_CRASH") != NULL) {
    volatile int* volatile nowhere = NULL;
    *nowhere = 1;
  }
  const char* code = getenv("TRX_FAKE113_CODE");
  return code != NULL ? atoi(code) : 0;
}

EXPORT int trx113_main(int argc, char** argv) { return record("main", argc, argv); }

#ifndef FAKE_NO_IMPORT
EXPORT void trx113_set_import(void (*import)(unsigned version)) { g_import = import; }
#endif

#ifndef FAKE_NO_OPTIONAL
EXPORT int trx113_proto_main(int argc, char** argv) { return record("proto", argc, argv); }

EXPORT void trx113_set_saveio(SaveIo save_import, SaveIo save_export) {
  g_save_import = save_import;
  g_save_export = save_export;
}
#endif
