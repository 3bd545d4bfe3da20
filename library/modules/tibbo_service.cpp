#include "modules/tibbo_service.h"

#include <array>

#include "core/interfejs.h"

namespace zefo {

std::unique_ptr<CEthernet::TibboService> CEthernet::TibboService::Start(std::uint32_t moduleAddress,
                                                                        SocketFailure& failure) {
  auto service = std::make_unique<TibboService>(moduleAddress);
  if (!service->Begin(failure)) return nullptr;
  return service;
}

CEthernet::TibboService::TibboService(std::uint32_t moduleAddress) : module_{moduleAddress, kPort} {}

CEthernet::TibboService::~TibboService() { CloseService(); }

bool CEthernet::TibboService::Begin(SocketFailure& failure) {
  // Bound at once, so that the receive thread has a port to wait on before
  // the first command goes out. The module's address may be a broadcast one.
  if (!socket_.Create(SocketKind::udp, failure) || !socket_.BindEphemeral(failure) ||
      !socket_.AllowBroadcast(failure)) {
    return false;
  }
  thread_.Start("TibboServiceReceiver", [this] { Execute(); });
  return true;
}

void CEthernet::TibboService::CloseService() {
  thread_.RequestStop();
  socket_.Wake();
  thread_.Join();
  socket_.Close();
}

void CEthernet::TibboService::Execute() {
  std::array<char, kReplyLimit> buffer{};
  while (!thread_.StopRequested() && socket_.WaitReadable(true)) {
    const NetSocket::Received received = socket_.ReceiveFrom(buffer.data(), buffer.size());
    if (received.status != NetSocket::ReceiveStatus::data || received.length == 0 || received.length > kReplyLimit ||
        received.from != module_) {
      continue;
    }
    const std::string_view bytes(buffer.data(), received.length);
    {
      std::lock_guard lock(replyMutex_);
      reply_ = std::string(bytes.substr(0, bytes.find('\0')));
      replied_ = true;
    }
    replyArrived_.notify_all();
  }
}

std::string CEthernet::TibboService::Exchange(const std::string& command, TibboReplyShape shape,
                                              std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(replyMutex_);
    reply_.clear();
    replied_ = false;
  }
  // A lost command shows as a missing reply; there is nothing else to do.
  SocketFailure ignored;
  socket_.SendTo(command, module_, ignored);
  std::unique_lock lock(replyMutex_);
  const bool answered = replyArrived_.wait_for(lock, wait, [&] { return replied_ && ReplyHasShape(reply_, shape); });
  return answered ? reply_ : std::string();
}

bool CEthernet::TibboService::Login() { return Accepted("L"); }

bool CEthernet::TibboService::Logout() { return Accepted("O"); }

bool CEthernet::TibboService::WriteBaudRate(unsigned code) {
  const std::string command = "PBR" + std::to_string(code);
  const auto deadline = std::chrono::steady_clock::now() + kRateSwitchWait;
  std::string reply;
  do {
    reply = Exchange(command, TibboReplyShape::acceptance, kCommandWait);
  } while (reply.empty() && std::chrono::steady_clock::now() < deadline);
  return reply == "A";
}

bool CEthernet::TibboService::WriteParity(unsigned code) { return Accepted("PPR" + std::to_string(code)); }

int CEthernet::TibboService::ReadBaudRate() {
  Login();
  const int rate = BaudRateFromReply(Exchange("GBR", TibboReplyShape::value, kCommandWait));
  Logout();
  return rate;
}

std::string CEthernet::TibboService::ReadStatus() { return Exchange("X", TibboReplyShape::value, kQueryWait); }

std::string CEthernet::TibboService::ReadVersion() {
  const std::string reply = Exchange("V", TibboReplyShape::version, kQueryWait);
  return reply.empty() ? reply : reply.substr(1);
}

int BaudRateFromReply(const std::string& reply) {
  if (reply.size() < 2 || reply[1] < '0' || reply[1] > '9') return 0;
  const auto code = static_cast<std::size_t>(reply[1] - '0');
  return code < BaudRateTable.size() ? BaudRateTable[code] : 0;
}

std::string OwnerFromStatus(const std::string& status) {
  if (status.empty()) return "?";
  const std::size_t lastSlash = status.rfind('/');
  if (lastSlash == std::string::npos) return "";
  const std::string before = status.substr(0, lastSlash);
  const std::size_t previousSlash = before.rfind('/');
  return previousSlash == std::string::npos ? before : before.substr(previousSlash + 1);
}

std::string MacFromStatus(const std::string& status) {
  if (status.empty()) return "?";
  const std::size_t firstSlash = status.find('/');
  if (firstSlash == std::string::npos || firstSlash == 0) return "";
  return status.substr(1, firstSlash - 1);
}

bool ReplyHasShape(const std::string& reply, TibboReplyShape shape) {
  using Shape = TibboReplyShape;
  switch (shape) {
    case Shape::acceptance:
      return reply.size() == 1;
    case Shape::value:
      return reply.size() >= 2;
    case Shape::version:
      return reply.size() >= 2 && reply.find('/') == std::string::npos;
  }
  return false;
}

unsigned ParityCode(char parity) {
  switch (parity) {
    case 'E':
      return 1;
    case 'O':
      return 2;
    default:
      return 0;
  }
}

}  // namespace zefo
