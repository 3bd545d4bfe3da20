// Reads a scale's whole alibi memory through the library's export and writes
// every record's fields, one line each, so that the same read made on two
// systems can be compared byte for byte.
//   alibi_dump eth IP PORT OUTPUT | alibi_dump com NUMBER OUTPUT
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "zefoscale.h"

namespace {

std::mutex statusMutex;  // guards finalStatus
std::condition_variable statusChanged;
int finalStatus = -1;

void OnStatus(int status) {
  if (status == kAlibiHeaderComplete) return;
  std::lock_guard lock(statusMutex);
  finalStatus = status;
  statusChanged.notify_all();
}

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The shortest text that reads back as the same float, the same everywhere.
std::string Number(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "alibi_dump: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (!((kind == "eth" && argc == 5) || (kind == "com" && argc == 4))) {
    return Fail("usage: alibi_dump eth IP PORT OUTPUT | alibi_dump com NUMBER OUTPUT");
  }
  CZEFOScaleInterface* scale = GetZEFOScaleInstance();
  if (kind == "eth") {
    scale->SetConnectionKind(2);
    if (!scale->SetParameter("ip", argv[2]) || !scale->SetParameter("port", argv[3])) return Fail("bad address");
  } else {
    scale->SetConnectionKind(0);
    if (!scale->SetParameter("COM", argv[2])) return Fail("bad COM number");
  }
  if (!scale->Connect()) return Fail("cannot connect: " + Text(scale->GetParameter("lasterror")));
  if (!scale->ReadAlibi(nullptr, OnStatus)) return Fail("cannot read: " + Text(scale->GetParameter("lasterror")));
  {
    std::unique_lock lock(statusMutex);
    if (!statusChanged.wait_for(lock, std::chrono::minutes(5), [] { return finalStatus >= 0; })) {
      return Fail("the read did not end");
    }
  }
  if (finalStatus != kAlibiListingComplete) {
    return Fail("the read failed after " + std::to_string(scale->GetAlibiRecordCount()) +
                " records: " + Text(scale->GetParameter("lasterror")));
  }

  std::FILE* out = std::fopen(argv[argc - 1], "wb");
  if (out == nullptr) return Fail("cannot write the output file");
  const std::int64_t count = scale->GetAlibiRecordCount();
  for (std::int64_t index = 1; index <= count; ++index) {
    const AlibiRecord record = scale->GetAlibiRecord(index);
    const std::string line = std::to_string(record.recordNumber) + ';' + Text(record.date) + ';' + Text(record.time) +
                             ';' + std::to_string(record.number) + ';' + Text(record.userId) + ';' +
                             Text(record.productId) + ';' + Number(record.net) + ';' + Number(record.gross) + ';' +
                             Number(record.tare) + ';' + std::to_string(record.unit) + ';' +
                             std::to_string(record.decimals) + ';' + (record.stable ? "1" : "0") + '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  scale->Disconnect();
  scale->Release();
  std::printf("%lld records\n", static_cast<long long>(count));
  return 0;
}
