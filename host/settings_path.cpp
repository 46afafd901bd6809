/*
 * Chooses one settings.ini path per run: a non-empty TRX_SETTINGS wins, then the developer folder,
 * then the datadir default.
 */
#include <cstdlib>
#include <string>

#include "host/datadir.h"
#include "host/settings.h"

std::string settings_file_for_run(const char* developer_data_path) {
  const char* env = std::getenv("TRX_SETTINGS");
  if (env != nullptr && *env != '\0') return env;
  if (developer_data_path == nullptr || *developer_data_path == '\0') return datadir_settings_path();
  return std::string(developer_data_path) + "/settings.ini";
}
