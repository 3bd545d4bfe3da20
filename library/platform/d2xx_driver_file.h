#ifndef ZEFO_PLATFORM_D2XX_DRIVER_FILE_H
#define ZEFO_PLATFORM_D2XX_DRIVER_FILE_H

namespace zefo {

// The FTDI D2XX driver's library file as the system's loader finds it.
const char* DefaultD2xxDriverFile();

}  // namespace zefo

#endif
