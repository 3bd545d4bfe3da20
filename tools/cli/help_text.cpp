#include "help_text.h"

#include <array>
#include <cctype>
#include <string_view>

namespace zefocli {
namespace {

// A term and what it means: an option, a command or an exit status.
struct Entry {
  std::string_view term;
  std::string_view text;
};

// One command: how it is called, one line of what it does, and the options
// and remarks that belong to it alone.
struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  std::array<Entry, 10> options;
  std::string_view remarks;
};

constexpr std::string_view kName = "zefoscale-cli";
constexpr std::string_view kPurpose = "talks to a ZEFO weighing scale over a serial port, USB or Ethernet";

constexpr std::array<Entry, 12> kConnectionOptions = {{
    {"--com N|PATH", "the serial port COM N, or a device path such as /dev/ttyUSB0"},
    {"--usb N", "the scale's own USB port, device N of 'ports' (needs FTDI's D2XX driver)"},
    {"--eth HOST:PORT",
     "the scale's Ethernet module; HOST is a host name, an IPv4 address or an IPv6 address in "
     "brackets ([fd00::20]:1001)"},
    {"--udp", "UDP instead of TCP (with --eth)"},
    {"--broadcast", "UDP broadcast to every module on the network (with --eth)"},
    {"--baud RATE", "1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200"},
    {"--parity N|E|O", "none, even or odd parity"},
    {"--bits 7|8", "data bits"},
    {"--timeout MS",
     "how long a command waits for its answer, in milliseconds (default 1000); a reply that trickles in ends it all "
     "the same, after MS for each byte the reply may hold at most: 4 for st, sz, ss, sj, sl and sh, 16 for weigh, "
     "190 for info (a read: see read --help)"},
    {"--set NAME=VALUE", "any connection parameter of the library, for technicians (with --kind serial|usb|eth)"},
    {"-q, --quiet", "no progress bar and no device information on standard error"},
    {"--encoding NAME",
     "what the scale's texts are written in: auto (UTF-8 where they are valid UTF-8, else windows-1250; the "
     "default), windows-1250, utf-8 or another encoding's name"},
}};

constexpr std::array<Command, 17> kCommands = {{
    {"ports",
     "ports",
     "the serial ports with their device paths and the USB devices with their serial numbers",
     {},
     "Needs no connection options."},
    {"info", "info", "the scale's seven device information fields (SW9), labelled", {}, ""},
    {"read",
     "read [-o FILE] [--format csv|jsonl|tsv] [--lang pl|en] [--excel] [--spreadsheet-safe] [--info-json FILE] "
     "[--keep-partial] [--archive]",
     "the whole alibi memory",
     {{{"-o FILE", "write the records to FILE instead of standard output"},
       {"--format csv", "the manager's CSV export: same column titles, same bytes (default)"},
       {"--format jsonl", "one JSON object per record, numbers as numbers, dates in ISO 8601"},
       {"--format tsv", "tab-separated values with a title line"},
       {"--lang pl|en", "the language of the CSV column titles and of Yes/No (default pl)"},
       {"--excel", "the CSV begins with a UTF-8 byte-order mark, by which Excel knows its encoding"},
       {"--spreadsheet-safe",
        "a text beginning with =, +, -, @, a tab or CR is written with a ' first, so that a spreadsheet never runs "
        "it as a formula (the file then no longer holds the scale's texts byte for byte)"},
       {"--info-json FILE", "the device information as JSON into FILE instead of standard error"},
       {"--keep-partial", "after a failed or interrupted read, keep the records read so far in FILE.partial"},
       {"--archive",
        "also keep the records in the archive (see 'archive'), before FILE is written, so that a FILE that fails "
        "leaves them archived; records it holds already are not stored again"}}},
     "FILE appears only when the read is complete: the records go to a temporary file that is renamed at "
     "the end; a CSV FILE gets FILE.sha256 beside it, for sha256sum -c. Without -o the records read before a failure "
     "are still printed. Dates and numbers in CSV "
     "follow the locale (LC_ALL, LANG), as in the manager. Every format is UTF-8; a CSV value holding ';', '\"' or a "
     "line end is quoted, its quotes doubled. Each line of the listing must begin within 200 ms of "
     "silence (a missing record is asked for once more) and end within 3 s of its first byte, so a read of N "
     "records ends within (N + 6) x 4 s however the scale sends, plus up to 20 s to connect."},
    {"weigh",
     "weigh [--stream]",
     "one weight reading (Sx3)",
     {{{"--stream", "print the readings the scale sends (SI) until Ctrl-C"}}},
     ""},
    {"st", "st", "the ST command (acknowledged with MT)", {}, ""},
    {"sz", "sz", "zero the scale (SZ, acknowledged with MZ)", {}, ""},
    {"ss", "ss", "the SS command (acknowledged with MS)", {}, ""},
    {"sj", "sj", "the SJ command (acknowledged with MJ)", {}, ""},
    {"sl", "sl VALUE", "set the lower limit (SL, acknowledged with ML)", {}, ""},
    {"sh", "sh VALUE", "set the upper limit (SH, acknowledged with MH)", {}, ""},
    {"firmware",
     "firmware [--module] FILE",
     "update the scale's firmware from a text file",
     {{{"--module", "update the Ethernet module's firmware instead (with --eth)"}}},
     "Nothing is sent before the whole file has been checked. It must be a regular file (no FIFO,\n"
     "device or folder) and not empty. The scale's file: at most 4 MiB of text lines, none with a NUL or\n"
     "another control character, none over 1024 characters, not only blank ones; when every line is an\n"
     "Intel HEX record, each record's length and checksum, and the end record as the last one. The\n"
     "module's file: at most 65535 blocks of 128 bytes. A refused file is named with the reason, exit\n"
     "status 1. A failed update names the line (scale) or block (module) it reached; a scale that stops\n"
     "the update before the last line is a failure too. Ctrl-C ends an update at any point.\n"
     "After a module update the connection is left on the module's service channel."},
    {"module",
     "module",
     "the Ethernet module's serial rate, parity, MAC address, owner and firmware version",
     {},
     "Needs --eth."},
    {"wifi",
     "wifi scan|join|dhcp|client|server|status ...",
     "configure the scale's WiFi module",
     {{{"scan", "the networks the module sees"},
       {"join --ssid S --password-file F [--bssid B]",
        "join a network; the password is the first line of F (\"-\": standard input), never a word of the "
        "command line"},
       {"dhcp on | dhcp off --ip A --gateway G --mask M", "addresses from DHCP, or a fixed address"},
       {"client --ip A --port P", "the module connects to A:P"},
       {"server --port P", "the scale serves on port P"},
       {"status", "the module's DHCP, network and address settings and the scale's server setting"}}},
     ""},
    {"get", "get NAME", "a connection parameter's answer (baud, parity, lasterror, mac, owner, firmVer, ...)", {}, ""},
    {"set", "set NAME=VALUE", "set a connection parameter on the open connection (baud, parity, ...)", {}, ""},
    {"archive",
     "archive scales | export --scale SERIAL [--type TYPE] [-o FILE] [--format csv|jsonl|tsv] [--lang pl|en] "
     "[--excel] [--spreadsheet-safe] | "
     "verify [--scale SERIAL] [--type TYPE]",
     "the archive of every record read with --archive or by the manager",
     {{{"scales", "the scales the archive holds, with their records, conflicts and imports"},
       {"export --scale SERIAL", "a scale's archived records, oldest first, in the formats of 'read'"},
       {"--type TYPE", "the scale's type, when scales of several types share the serial number"},
       {"verify", "recompute every scale's chain of checksums and name the first record changed since archived"}}},
     "Needs no connection options. The archive is an SQLite file in the manager's data folder, or the "
     "PostgreSQL database named in the manager's settings (group Archive: Database=postgresql, Host, Port, Name, "
     "User, and the password in a \"Password file\" or a \"Password variable\", never in the settings). A "
     "CSV FILE gets FILE.sha256 beside it. Exit status 1 when a chain is broken."},
    {"help", "help [COMMAND]", "this text, or a command's", {}, ""},
}};

constexpr std::array<Entry, 5> kExitStatuses = {{
    {"0", "success"},
    {"1", "the scale refused or did not answer, or the output could not be written"},
    {"2", "wrong usage: an unknown command or option, or a value it does not take"},
    {"3", "the connection could not be made"},
    {"130", "interrupted with Ctrl-C; the connection was closed"},
}};

constexpr std::array<Entry, 4> kExamples = {{
    {"zefoscale-cli ports", ""},
    {"zefoscale-cli --eth 127.0.0.1:4001 read -o alibi.csv", ""},
    {"zefoscale-cli --com 7 --baud 9600 info", ""},
    {"zefoscale-cli --usb 1 read --format jsonl -o alibi.jsonl", ""},
}};

constexpr std::array<Entry, 2> kEnvironment = {{
    {"ZEFOSCALE_COMPORTS", "COM numbers for device paths, for example COM7=/dev/pts/3,COM8=/dev/ttyUSB0"},
    {"ZEFOSCALE_FTD2XX", "the D2XX driver library to load instead of libftd2xx.so"},
}};

const Command* Find(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void AppendEntries(std::string& out, const auto& entries) {
  for (const Entry& entry : entries) {
    if (entry.term.empty()) continue;
    std::string line = "  " + std::string(entry.term);
    if (!entry.text.empty()) {
      line += line.size() < 24 ? std::string(24 - line.size(), ' ') : "\n" + std::string(24, ' ');
      line += entry.text;
    }
    out += line + "\n";
  }
}

// Roff needs its backslashes, leading dots and hyphens of options escaped.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

void AppendRoffEntries(std::string& out, const auto& entries) {
  for (const Entry& entry : entries) {
    if (entry.term.empty()) continue;
    out += ".TP\n.B " + Roff(entry.term) + "\n" + Roff(entry.text) + "\n";
  }
}

}  // namespace

bool IsCommand(const std::string& command) { return Find(command) != nullptr; }

std::string ToolHelp() {
  std::string out = "Usage: " + std::string(kName) + " [CONNECTION OPTIONS] COMMAND [ARGUMENTS]\n\n" +
                    std::string(kName) + " " + std::string(kPurpose) + ".\n\nConnection options:\n";
  AppendEntries(out, kConnectionOptions);
  out += "\nCommands:\n";
  for (const auto& command : kCommands) AppendEntries(out, std::array<Entry, 1>{{{command.name, command.summary}}});
  out += "\n'" + std::string(kName) + " COMMAND --help' tells a command's own options.\n\nExit status:\n";
  AppendEntries(out, kExitStatuses);
  out += "\nExamples:\n";
  AppendEntries(out, kExamples);
  return out;
}

std::string CommandHelp(const std::string& name) {
  const Command* command = Find(name);
  if (command == nullptr) return {};
  std::string summary(command->summary);
  summary.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(summary.front())));
  std::string out = "Usage: " + std::string(kName) + " [CONNECTION OPTIONS] " + std::string(command->synopsis) +
                    "\n\n" + summary + ".\n";
  if (!command->options.front().term.empty()) {
    out += "\n";
    AppendEntries(out, command->options);
  }
  if (!command->remarks.empty()) out += "\n" + std::string(command->remarks) + "\n";
  out += "\nConnection options: see " + std::string(kName) + " --help.\n";
  return out;
}

std::string ManPage() {
  std::string out = ".TH ZEFOSCALE-CLI 1\n.SH NAME\n" + Roff(kName) + " \\- " + Roff(kPurpose) + "\n" +
                    ".SH SYNOPSIS\n.B " + Roff(kName) + "\n[CONNECTION OPTIONS] COMMAND [ARGUMENTS]\n" +
                    ".SH CONNECTION OPTIONS\nThey may stand before or after the command.\n";
  AppendRoffEntries(out, kConnectionOptions);
  out += ".SH COMMANDS\n";
  for (const auto& command : kCommands) {
    out += ".TP\n.B " + Roff(command.synopsis) + "\n" + Roff(command.summary) + ".\n";
    if (!command.remarks.empty()) out += Roff(command.remarks) + "\n";
    for (const Entry& option : command.options) {
      if (option.term.empty()) continue;
      out += ".RS\n.TP\n.B " + Roff(option.term) + "\n" + Roff(option.text) + "\n.RE\n";
    }
  }
  out += ".SH EXIT STATUS\n";
  AppendRoffEntries(out, kExitStatuses);
  out += ".SH ENVIRONMENT\n";
  AppendRoffEntries(out, kEnvironment);
  out += ".SH EXAMPLES\n";
  for (const Entry& example : kExamples) out += ".PP\n" + Roff(example.term) + "\n";
  return out;
}

}  // namespace zefocli
