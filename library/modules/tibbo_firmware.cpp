#include "modules/tibbo_firmware.h"

#include "core/firmware_image.h"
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

WatekFirmTibbo::WatekFirmTibbo(std::string image, CInterfejs* transport, ProgressCallback progress,
                               StatusCallback status)
    : image_(std::move(image)), transport_(transport), progress_(progress), status_(status) {}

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
  const std::string ended = "the update was ended before the upload began";
  if (Cancelled()) return Fail(kFirmwareFailed, ended);

  // The data channel itself becomes the service channel. Closed, it could
  // carry neither a status query nor the start of the upload.
  transport_->Close();
  transport_->SetParameter("protokol", "udp");
  transport_->SetParameter("port", "65535");
  if (!transport_->Open()) {
    return Fail(kModuleUploadRefused, "the module's service channel did not open: " + transport_->LastError());
  }

  if (ContainsIgnoringCase(ModeField(Query(kFirstQueryLength, kQueryWaitMs)), "N")) {
    // The module runs its firmware: restart it into its loader.
    if (!transport_->Command("L", kAccepted, kLoginWaitMs)) {
      return Fail(kModuleLoginRefused, "the module refused the login (or did not answer it)");
    }
    transport_->Command("N", kAccepted, kLoginWaitMs);
    Pause(kRestartPause);
    if (Cancelled()) return Fail(kFirmwareFailed, ended);
    const std::string status = Query(kSwitchQueryLength, kSwitchQueryWaitMs);
    if (!ContainsIgnoringCase(AfterFirstSlash(status, 10), "L")) {
      return Fail(kModuleNotInLoader, "the module did not restart into its loader: its status shows no \"L\"");
    }
  }
  if (Cancelled()) return Fail(kFirmwareFailed, ended);
  if (!transport_->Command("Q", kAccepted, kUploadStartWaitMs)) {
    return Fail(kModuleUploadRefused, "the module refused to start the upload (or did not answer)");
  }
  if (const int failure = SendBlocks(); failure != kFirmwareFinished) return failure;
  if (!transport_->Command("E", kAccepted, kUploadEndWaitMs)) {
    return Fail(kModuleEndRefused,
                "the module refused to end the upload after " + BlockPlace(ModuleFirmwareBlocks(image_.size()) - 1));
  }
  // The module writes its flash now; the status read afterwards is not
  // judged, and a cancel only shortens the wait.
  Pause(kFlashPause);
  if (!Cancelled()) Query(kFinalQueryLength, kQueryWaitMs);
  transport_->Close();
  return kFirmwareFinished;
}

int WatekFirmTibbo::SendBlocks() {
  const std::size_t count = ModuleFirmwareBlocks(image_.size());
  for (std::size_t number = 0; number < count; ++number) {
    if (Cancelled()) return Fail(kFirmwareFailed, "the update was ended at " + BlockPlace(number));
    std::string exchanged;
    exchanged.reserve(3 + kModuleFirmwareBlockSize);
    exchanged += 'D';
    exchanged += static_cast<char>(number >> 8);
    exchanged += static_cast<char>(number & 0xff);
    exchanged.append(image_, number * kModuleFirmwareBlockSize, kModuleFirmwareBlockSize);
    int length = 3;
    // A block that could not go out is left in place by the exchange.
    if (!transport_->Exchange(exchanged, length, kBlockWaitMs)) exchanged.clear();
    // "A" counts first: a reply holding both is an acknowledgement.
    if (!ContainsIgnoringCase(exchanged, "A")) {
      if (ContainsIgnoringCase(exchanged, "F")) {
        return Fail(kModuleBlockRefused, "the module refused " + BlockPlace(number));
      }
      return Fail(kFirmwareFailed, "the module did not acknowledge " + BlockPlace(number));
    }
    if (progress_ != nullptr) progress_(static_cast<double>(number + 1) / static_cast<double>(count));
  }
  return kFirmwareFinished;
}

int WatekFirmTibbo::Fail(int status, std::string reason) {
  transport_->RememberError(std::move(reason));
  return status;
}

std::string WatekFirmTibbo::BlockPlace(std::size_t number) const {
  return "block " + std::to_string(number + 1) + " of " + std::to_string(ModuleFirmwareBlocks(image_.size()));
}

std::string WatekFirmTibbo::Query(int length, unsigned timeoutMs) {
  std::string reply = "X";
  if (!transport_->Exchange(reply, length, timeoutMs)) reply.clear();
  return reply;
}

}  // namespace zefo
