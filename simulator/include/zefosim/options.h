#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zefosim {

// How the scale answers the lines of a firmware upload. Lines are counted as
// they arrive (a line sent again counts again), starting at 1.
enum class FirmwareAnswer {
  retryOnce,     // "f2" to line k only
  retryAlways,   // "f2" to line k and every line after it
  stop,          // "f3" to line k, which ends the upload
  silentOnce,    // no answer to line k only
  silentAlways,  // no answer to line k and every line after it
};

// Misbehaviour switched on for tests. Record positions count the record lines
// of one listing in the order they are sent, starting at 1; 0 switches off.
struct Faults {
  bool neverAnswer = false;              // the scale swallows everything
  std::uint64_t stopAfterRecord = 0;     // silent to "Salibinext" once k records went out
  std::uint64_t skipAnswerAtRecord = 0;  // the first request for record k gets no answer
  std::uint64_t lateAtRecord = 0;        // the answer for record k goes out lateMs late
  int lateMs = 300;
  int splitGapMs = 0;                   // every reply goes out as two writes this far apart; 0 = whole
  bool burst = false;                   // the whole listing goes out at "Salibiprn", without waiting for requests
  int silentAtHeaderLine = 0;           // header sent only up to line n-1, then nothing
  bool trickle = false;                 // replies go out one byte per write
  int trickleGapMs = 1;                 // pause between trickled bytes
  bool randomChunks = false;            // replies cut into writes of random size
  bool badCount = false;                // header line 4 carries no number
  std::uint64_t badRecordNumberAt = 0;  // record k's first field is not a number
  std::uint64_t missingFieldAt = 0;     // record k lacks its twelfth field
  bool zeroBytes = false;               // a zero byte before the line end of every record
  std::uint64_t overlongAt = 0;         // record k padded to overlongBytes
  std::size_t overlongBytes = 100000;
  std::uint64_t garbageAt = 0;     // a line of garbage bytes before record k
  std::uint64_t firmwareLine = 0;  // line k of a firmware upload gets firmwareAnswer
  FirmwareAnswer firmwareAnswer = FirmwareAnswer::retryOnce;
  bool silentFirmwareStart = false;  // "Sfirmwupd" starts the upload but gets no "Mfirmwupd"
  bool refuseWifiConfig = false;     // "Swificfg" is answered "ES": this scale has no WiFi relay
};

// One access point the WiFi module sees when it scans.
struct WifiNetwork {
  std::string ssid;
  std::string bssid;  // "aa:bb:cc:dd:ee:ff"
  int rssi = -60;
  int channel = 1;
  int encryption = 3;  // 0 open, 2 WPA, 3 WPA2, 4 WPA/WPA2
};

struct WifiOptions {
  std::vector<WifiNetwork> networks = {
      {"ZEFO-Office", "a0:20:a6:11:22:33", -48, 6, 3},
      {"Warehouse", "a0:20:a6:44:55:66", -71, 11, 4},
      {"Guest", "a0:20:a6:77:88:99", -80, 1, 0},
  };
  std::string joinSsid = "ZEFO-Office";  // the one network the module can join
  std::string joinPassword = "scale-2024";
};

// The Ethernet module's identity on its service channel. The status reply is
// "A" mac "/" owner "/" mode; keep owner short (8 characters at most) so that
// the mode still falls within the first ten characters after the first "/".
struct ModuleOptions {
  std::string mac = "0.36.119.87.3.211";
  std::string owner = "ZEFO";
  std::string version = "3.66";
  bool startInLoaderMode = false;  // status shows "L" instead of "N" from the start
  int baudCode = 3;                // 9600
  // Misbehaviour for tests.
  bool refuseLogin = false;  // "L" gets "F"
  int refuseBlock = -1;      // the block with this number gets "F"; -1 none
  int loseRateSwitches = 0;  // the first n "PBR" datagrams are lost: no answer, rate unchanged
};

// What the scale tells about itself in the listing header and the "SW9" reply.
struct DeviceIdentity {
  std::string type = "ZS600";
  std::string serialNumber = "4107232";
  std::string productionDate = "2023-05-17";
  std::string info4 = "FW 1.42";
  std::string info5 = "Max 600kg d=0.1kg";
  std::string info6 = "3";
  std::string info7 = "OK";
};

// The weight the scale shows for "SI" and "Sx3".
struct Reading {
  double value = 12.5;
  int decimals = 2;
  std::string unit = "kg";
  bool stable = true;
};

struct Options {
  std::uint64_t records = 0;
  std::uint32_t seed = 1;
  std::string recordsFile;  // one record line per line; replaces the generator
  int replyDelayMs = 0;     // before each reply
  int baud = 0;             // pace replies at 10 bit times per byte; 0 = as fast as possible
  // The scale's own serial rate. When set, and the link's rate can be told
  // (a pseudo-terminal's setting, the Ethernet module's baud code), the scale
  // hears only this rate and the WiFi relay only 115200; bytes at another
  // rate are lost. 0: every rate is heard. The firmware update mode hears
  // only 115200 whenever the rate can be told, as the scale's loader does.
  int serialRate = 0;
  bool verbose = false;  // log what arrives to stderr
  Faults faults;
  DeviceIdentity identity;
  Reading reading;
  WifiOptions wifi;
  ModuleOptions module;
};

}  // namespace zefosim
