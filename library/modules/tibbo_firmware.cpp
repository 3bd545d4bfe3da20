#include "modules/tibbo_firmware.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/unit_codes.h"

namespace zefo {
namespace {

using std::chrono::milliseconds;

constexpr const char* kAccepted = "A";
constexpr int kFirstQueryLength = 64;  // a module reply is never longer
constexpr int kSwitchQueryLength = 32;
constexpr int kFinalQueryLength = 43;
constexpr unsigned kQueryWaitMs = 200;
constexpr unsigned kSwitchQueryWaitMs = 1500;
constexpr unsigned kLoginWaitMs = 400;
constexpr unsigned kUploadStartWaitMs = 200;
constexpr unsigned kBlockWaitMs = 200;
constexpr unsigned kUploadEndWaitMs = 3000;
constexpr milliseconds kRestartPause{1500};
constexpr milliseconds kFlashPause{2000};

// The text after the first "/", at most `most` characters; the first `most`
// characters when there is no "/".
std::string AfterFirstSlash(const std::string& text, std::size_t most) {
  const auto slash = text.find('/');
  return slash == std::string::npos ? text.substr(0, most) : text.substr(slash + 1, most);
}

// The mode field of a status reply "A" mac "/" owner "/" mode.
std::string ModeField(const std::string& status) { return AfterFirstSlash(AfterFirstSlash(status, 10), 5); }

}  // namespace

WatekFirmTibbo::WatekFirmTibbo(std::string path, CInterfejs* transport, ProgressCallback progress,
                               StatusCallback status)
    : path_(std::move(path)), transport_(transport), progress_(progress), status_(status) {}

WatekFirmTibbo::~WatekFirmTibbo() { Cancel(); }

void WatekFirmTibbo::Start() {
  thread_.Start("WFT", [this] { Execute(); });
}

void WatekFirmTibbo::Cancel() {
  cancelled_.Set();
  thread_.Join();
}

void WatekFirmTibbo::Execute() {
  int status = kFirmwareFailed;
  try {
    status = Upload();
  } catch (const std::exception& error) {
    if (transport_ != nullptr) transport_->RememberError(std::string("module firmware update: ") + error.what());
  }
  busy_.store(false);
  if (status_ != nullptr) status_(status);
}

int WatekFirmTibbo::Upload() {
  if (transport_ == nullptr) return kFirmwareFailed;
  // The file is checked before the module hears anything: a module told to
  // expect an upload that never comes stays waiting.
  std::string image;
  if (!LoadImage(image) || Cancelled()) return kFirmwareFailed;

  // The data channel itself becomes the service channel. A transport that
  // does not reopen shows as a refused login or upload start.
  transport_->Close();
  transport_->SetParameter("protokol", "udp");
  transport_->SetParameter("port", "65535");
  transport_->Open();

  if (ContainsIgnoringCase(ModeField(Query(kFirstQueryLength, kQueryWaitMs)), "N")) {
    // The module runs its firmware: restart it into its loader.
    if (!transport_->Command("L", kAccepted, kLoginWaitMs)) return kModuleLoginRefused;
    transport_->Command("N", kAccepted, kLoginWaitMs);
    Pause(kRestartPause);
    if (Cancelled()) return kFirmwareFailed;
    const std::string status = Query(kSwitchQueryLength, kSwitchQueryWaitMs);
    if (!ContainsIgnoringCase(AfterFirstSlash(status, 10), "L")) return kModuleNotInLoader;
  }
  if (Cancelled()) return kFirmwareFailed;
  if (!transport_->Command("Q", kAccepted, kUploadStartWaitMs)) return kModuleUploadRefused;
  if (const int failure = SendBlocks(image); failure != kFirmwareFinished) return failure;
  if (!transport_->Command("E", kAccepted, kUploadEndWaitMs)) return kModuleEndRefused;
  // The module writes its flash now; the status read afterwards is not
  // judged, and a cancel only shortens the wait.
  Pause(kFlashPause);
  if (!Cancelled()) Query(kFinalQueryLength, kQueryWaitMs);
  transport_->Close();
  return kFirmwareFinished;
}

int WatekFirmTibbo::SendBlocks(const std::string& image) {
  const std::size_t count = (image.size() + kBlockSize - 1) / kBlockSize;
  for (std::size_t number = 0; number < count; ++number) {
    if (Cancelled()) return kFirmwareFailed;
    std::string exchanged;
    exchanged.reserve(3 + kBlockSize);
    exchanged += 'D';
    exchanged += static_cast<char>(number >> 8);
    exchanged += static_cast<char>(number & 0xff);
    exchanged.append(image, number * kBlockSize, kBlockSize);
    int length = 3;
    // A block that could not go out is left in place by the exchange.
    if (!transport_->Exchange(exchanged, length, kBlockWaitMs)) exchanged.clear();
    // "A" counts first: a reply holding both is an acknowledgement.
    if (!ContainsIgnoringCase(exchanged, "A")) {
      return ContainsIgnoringCase(exchanged, "F") ? kModuleBlockRefused : kFirmwareFailed;
    }
    if (progress_ != nullptr) progress_(static_cast<double>(number + 1) / static_cast<double>(count));
  }
  return kFirmwareFinished;
}

bool WatekFirmTibbo::LoadImage(std::string& image) const {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path_.c_str(), "rb"), &std::fclose);
  if (!file) {
    transport_->RememberError("cannot open the module firmware file " + path_ + ": " + std::strerror(errno));
    return false;
  }
  constexpr std::size_t kLargest = kMostBlocks * kBlockSize;
  char chunk[8192];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    image.append(chunk, got);
    if (image.size() > kLargest) {
      transport_->RememberError("the module firmware file " + path_ + " is larger than " + std::to_string(kLargest) +
                                " bytes (" + std::to_string(kMostBlocks) + " blocks)");
      return false;
    }
  }
  if (std::ferror(file.get())) {
    transport_->RememberError("cannot read the module firmware file " + path_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

std::string WatekFirmTibbo::Query(int length, unsigned timeoutMs) {
  std::string reply = "X";
  if (!transport_->Exchange(reply, length, timeoutMs)) reply.clear();
  return reply;
}

}  // namespace zefo
