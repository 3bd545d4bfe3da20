#ifndef ZEFO_CORE_FIRMWARE_IMAGE_H
#define ZEFO_CORE_FIRMWARE_IMAGE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A firmware image is checked whole before its first byte goes to a device:
// a scale or module told to expect an update that then breaks off may stay
// in its loader, unusable until someone brings a good image.
namespace zefo {

// The scale's image is text. A scale's whole program memory written as
// Intel HEX (1 MiB of code, 16 bytes a record) takes under 3 MiB; 4 MiB
// leaves room for that and stops a wrong file (a disk image, a log) early.
inline constexpr std::size_t kScaleFirmwareLimit = 4u * 1024 * 1024;
// The longest Intel HEX record (255 data bytes) is 521 characters; 1024
// leaves room for other line formats, and a line always fits the
// connection's buffers, so that no send can wait on a peer that stopped
// reading.
inline constexpr std::size_t kScaleFirmwareLineLimit = 1024;

// The module's image goes as blocks of 128 bytes numbered in 16 bits.
inline constexpr std::size_t kModuleFirmwareBlockSize = 128;
inline constexpr std::size_t kModuleFirmwareMostBlocks = 65535;
inline constexpr std::size_t kModuleFirmwareLimit = kModuleFirmwareMostBlocks * kModuleFirmwareBlockSize;

// The lines of a text without their line ends (LF or CR LF), empty lines
// kept; a last line without its end counts too.
std::vector<std::string> SplitFirmwareLines(std::string_view text);

// Why these lines cannot be the scale's firmware, naming the first line at
// fault; nothing when they can. Text lines only (no NUL or other control
// character, each within kScaleFirmwareLineLimit), not only blank ones;
// when every line that is not blank is an Intel HEX record, each record's
// length and checksum, and the end record as the last one.
std::optional<std::string> ScaleFirmwareFault(const std::vector<std::string>& lines);

// The scale's image at `path`, read and checked; nothing, with the reason
// in one line in `failure`, when it cannot be read or is no such image.
std::optional<std::vector<std::string>> ReadScaleFirmware(const std::string& path, std::string& failure);

// The module's image at `path`: a regular file of 1 to kModuleFirmwareLimit
// bytes; nothing, with the reason in `failure`, otherwise.
std::optional<std::string> ReadModuleFirmware(const std::string& path, std::string& failure);

// How many blocks the module's image goes in, the last one counted whole.
std::size_t ModuleFirmwareBlocks(std::size_t imageSize);

}  // namespace zefo

#endif
