#ifndef ZEFO_TESTS_FAKE_FTD2XX_SETTINGS_H
#define ZEFO_TESTS_FAKE_FTD2XX_SETTINGS_H

#include <cstdint>
#include <map>
#include <string>

// How the stand-in driver behaves, read from the environment:
//   ZEFO_FAKE_D2XX_DEVICES    number of devices (1 when unset)
//   ZEFO_FAKE_D2XX_UNLOCATED  the device (from 1) whose location ID is 0
//   ZEFO_FAKE_D2XX_FAIL       "FT_Open:3,FT_Read:4@5": the function answers that
//                             status, from its k-th call on when "@k" is given
//   ZEFO_FAKE_D2XX_MISSING    "FT_Purge,FT_Close": functions the library lacks
//   ZEFO_FAKE_D2XX_LOG        file that every call is appended to, one a line
//   ZEFO_FAKE_D2XX_RECORDS    records in each virtual scale's alibi memory
//   ZEFO_FAKE_D2XX_SEED       seed of the generated records (1 when unset)
namespace fakeftdi {

struct Failure {
  std::uint32_t status = 0;
  std::uint64_t fromCall = 1;
};

struct Settings {
  int devices = 1;
  int unlocatedDevice = 0;
  std::map<std::string, Failure> failures;
  std::string logFile;
  std::uint64_t records = 0;
  std::uint32_t seed = 1;
};

Settings SettingsFromEnvironment();

// Whether ZEFO_FAKE_D2XX_MISSING names the function; read at each look-up.
bool IsMissing(const char* function);

}  // namespace fakeftdi

#endif
