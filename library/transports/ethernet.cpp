#include "transports/ethernet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/text_numbers.h"
#include "modules/tibbo_service.h"
#include "platform/clock.h"
#include "transports/eth_log.h"
#include "transports/ethernet_receiver.h"

namespace zefo {
namespace {

// How long a TCP connect may take before Open gives up.
constexpr std::chrono::seconds kConnectLimit{20};
// A peer that stops reading must not hold a sender, and whoever waits for
// it (a stop, Ctrl-C), for ever: a send that gets no byte out this long fails.
constexpr std::chrono::seconds kSendLimit{5};
constexpr unsigned kFirmwareVersionWaitMs = 200;

bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// "192.168.1.20:1001", or "[fd00::20]:1001".
std::string EndpointText(const NetEndpoint& endpoint) {
  const std::string address = IpAddressText(endpoint);
  return (endpoint.family == IpFamily::v6 ? '[' + address + ']' : address) + ':' + std::to_string(endpoint.port);
}

std::string ConnectFailureText(const SocketFailure& failure, const NetEndpoint& remote) {
  switch (failure.kind) {
    case SocketFailureKind::refused:
      return "connection refused by " + EndpointText(remote) + ": is the module on and the port right?";
    case SocketFailureKind::noRoute:
      return "no route to " + IpAddressText(remote) + " (" + failure.words + "): check the address and the network";
    case SocketFailureKind::timedOut:
      return "no answer from " + EndpointText(remote) + ": is the module on and the address right?";
    case SocketFailureKind::other:
      break;
  }
  return "cannot connect to " + EndpointText(remote) + ": " + failure.words;
}

}  // namespace

CEthernet::CEthernet() = default;

CEthernet::~CEthernet() { Close(); }

bool CEthernet::ApplyBaudRate(bool) {
  const int code = BaudRateIndex(baudRate_);
  std::lock_guard lock(connectionMutex_);
  if (code < 0) return false;
  if (!service_) {
    RememberError("cannot set the module's serial rate: its service channel is not open");
    return false;
  }
  if (service_->WriteBaudRate(static_cast<unsigned>(code))) return true;
  RememberError("the module at " + IpAddressText(remote_) + " did not accept the serial rate " +
                std::to_string(baudRate_) + " within " + std::to_string(TibboService::kRateSwitchWait.count()) + " ms");
  return false;
}

bool CEthernet::ApplyParity(bool) {
  std::lock_guard lock(connectionMutex_);
  if (!service_) return false;
  return service_->WriteParity(ParityCode(parity_));
}

bool CEthernet::SetParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  if (Is(name, "protokol")) {
    if (!Is(value, "tcp") && !Is(value, "udp")) return false;
    protocol_.store(Is(value, "tcp") ? kTcp : kUdp);
    return true;
  }
  if (Is(name, "routing")) {
    if (Is(value, "unicast")) {
      routing_.store(kUnicast);
      return true;
    }
    if (!Is(value, "broadcast")) return false;
    routing_.store(kBroadcast);
    protocol_.store(kUdp);
    return true;
  }
  if (Is(name, "ip")) {
    ip_ = value;
    return true;
  }
  if (Is(name, "port")) return SetPort(value);
  if (Is(name, "baud")) {
    return SetBaudRate(ParseWholeInt(value).value_or(-1));
  }
  if (Is(name, "parity")) {
    if (!Is(value, "E") && !Is(value, "O") && !Is(value, "N")) return false;
    return SetParity(value[0]);
  }
  return false;
}

bool CEthernet::SetPort(const char* value) {
  const auto port = ParseWholeInt(TrimControl(value));
  if (!port) throw std::invalid_argument(std::string("port '") + value + "' is not a whole number");
  // A port beyond 16 bits would reach some other port: refuse it.
  if (*port <= 0 || *port > 65535) return false;
  port_ = *port;
  return true;
}

const char* CEthernet::GetParameter(const char* name) {
  if (name == nullptr) return nullptr;
  if (Is(name, "broadcastip")) return Answer(ResponderListText());
  if (Is(name, "port")) return Answer(std::to_string(port_));
  if (Is(name, "ip")) return Answer(ip_);
  if (Is(name, "lasterror")) return Answer(LastError());
  if (Is(name, "firmVer")) return Answer(ReadFirmwareVersion());
  const bool baud = Is(name, "baud");
  const bool owner = Is(name, "owner");
  const bool mac = Is(name, "mac");
  if (!baud && !owner && !mac) return nullptr;
  std::lock_guard lock(connectionMutex_);
  if (!service_) return Answer("?");
  if (baud) return Answer(std::to_string(service_->ReadBaudRate()));
  const std::string status = service_->ReadStatus();
  return Answer(owner ? OwnerFromStatus(status) : MacFromStatus(status));
}

std::string CEthernet::ReadFirmwareVersion() {
  {
    std::lock_guard lock(connectionMutex_);
    if (service_) return service_->ReadVersion();
  }
  // On the service port itself the data channel asks the module.
  if (!connected_.load() || protocol_.load() != kUdp || port_ != kServicePort) return "?";
  DiscardReceived();
  if (!Send("V")) return "?";
  const auto deadline = DeadlineAfter(kFirmwareVersionWaitMs);
  std::string reply;
  do {
    int count = 50;
    Receive(reply, count);
  } while (reply.empty() && Clock::now() < deadline);
  return reply.empty() ? reply : reply.substr(1);
}

std::string CEthernet::ResponderListText() {
  std::lock_guard lock(respondersMutex_);
  std::string text;
  for (const auto& address : responders_) text += address + "\r\n";
  return text;
}

bool CEthernet::Open() {
  std::lock_guard lock(connectionMutex_);
  if (connected_.load() && !peerClosed_.load()) return true;
  // The peer closed the connection: connect afresh.
  if (connected_.load()) TearDown();
  const auto address = ParseIpAddress(ip_);
  if (!address) {
    FailOpen(InvalidArgumentErrorCode(), "bad address text '" + ip_ + "'");
    return false;
  }
  remote_ = *address;
  remote_.port = static_cast<std::uint16_t>(port_);
  const SocketKind kind = protocol_.load() == kTcp ? SocketKind::tcp : SocketKind::udp;
  SocketFailure failure;
  if (!socket_.Create(kind, failure, remote_.family)) {
    FailOpen(failure.code, "cannot create a socket for " + RemoteText() + ": " + failure.words);
    return false;
  }
  if (kind == SocketKind::tcp) {
    // Many tiny requests and replies: nothing may wait for more to send.
    if (!socket_.DisableSendDelay(failure) || !socket_.LimitSendWait(kSendLimit, failure)) {
      FailOpen(failure.code, "cannot set up the socket for " + RemoteText() + ": " + failure.words);
      return false;
    }
    if (!socket_.Connect(remote_, kConnectLimit, failure)) {
      FailOpen(failure.code, ConnectFailureText(failure, remote_));
      return false;
    }
  } else if (!socket_.BindEphemeral(failure) || !socket_.AllowBroadcast(failure)) {
    // Bound at once so that replies have somewhere to arrive before the
    // first send; broadcast allowed since routing may change while open.
    FailOpen(failure.code, "cannot set up the socket for " + RemoteText() + ": " + failure.words);
    return false;
  }
  if (routing_.load() == kBroadcast) {
    std::lock_guard respondersLock(respondersMutex_);
    responders_.clear();
  }
  received_.Clear();
  peerClosed_.store(false);
  connected_.store(true);
  readTurn_.Open();
  receiver_ = std::make_unique<ReceiverThread>(*this, socket_);
  // The module's service channel speaks IPv4 only: a module reached over
  // IPv6 has no service object, as on the service port itself.
  if (port_ != kServicePort && remote_.family == IpFamily::v4) {
    service_ = TibboService::Start(remote_.ipv4, failure);
    if (!service_) {
      FailOpen(failure.code, "cannot open the module's service channel at " +
                                 EndpointText({remote_.ipv4, TibboService::kPort}) + ": " + failure.words);
      return false;
    }
  }
  RememberError("");
  return true;
}

bool CEthernet::Close() {
  std::lock_guard lock(connectionMutex_);
  if (!connected_.load()) return true;
  bool clean = true;
  SocketFailure failure;
  // A UDP socket has no connection whose sending side could be shut down.
  if (socket_.Kind() == SocketKind::tcp && !socket_.ShutdownSend(failure)) {
    Fail(failure.code, "cannot shut down the connection to " + RemoteText() + ": " + failure.words);
    clean = false;
  }
  TearDown();
  return clean;
}

bool CEthernet::Send(const std::string& text) {
  std::lock_guard lock(connectionMutex_);
  if (!connected_.load()) {
    Fail(NotConnectedErrorCode(), "cannot send: the connection is not open");
    return false;
  }
  SocketFailure failure;
  bool sent;
  if (socket_.Kind() == SocketKind::tcp) {
    sent = socket_.SendAll(text, failure);
  } else {
    if (routing_.load() == kBroadcast) {
      std::lock_guard respondersLock(respondersMutex_);
      responders_.clear();
    }
    sent = socket_.SendTo(text, remote_, failure);
  }
  if (!sent) {
    Fail(failure.code, "cannot send to " + RemoteText() + ": " + failure.words);
    TearDown();
  }
  return sent;
}

bool CEthernet::Receive(std::string& out, int& count) {
  if (!connected_.load()) {
    // Nothing can arrive; waiting as for silence keeps a reader's loop
    // from spinning on a closed connection.
    std::this_thread::sleep_for(kReceiveWait);
    out.clear();
    count = 0;
    return false;
  }
  received_.Take(out, ReceiveBuffer::kEverything, std::chrono::milliseconds(0));
  if (out.empty() && !ReadDirectly(out, kReceiveWait)) {
    received_.Take(out, ReceiveBuffer::kEverything, kReceiveWait);
  }
  count = static_cast<int>(out.size());
  return count > 0;
}

bool CEthernet::MayReadDirectly() const { return !peerClosed_.load() && routing_.load() != kBroadcast; }

bool CEthernet::ReadDirectly(std::string& out, std::chrono::milliseconds wait) {
  if (!MayReadDirectly() || !readTurn_.BeginDirectRead()) return false;
  // A block the receive thread kept just before it stood aside comes first.
  received_.Take(out, ReceiveBuffer::kEverything, std::chrono::milliseconds(0));
  const auto deadline = Clock::now() + wait;
  std::array<char, ReceiverThread::kBufferSize> buffer;
  // Close wakes a receive waiting here and clears connected_ first.
  for (auto left = wait; out.empty() && left > std::chrono::milliseconds(0) && connected_.load();
       left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())) {
    std::string_view kept;
    const Block block = ReceiveBlock(buffer.data(), buffer.size(), left, kept);
    if (block == Block::kept) AppendWithoutZeros(out, kept);
    if (block != Block::none) break;
  }
  readTurn_.EndDirectRead();
  return true;
}

void CEthernet::DiscardReceived() {
  // Whether or not the receive thread has the turn, it reads no block while
  // this lock is held: the socket is this thread's to empty.
  const std::lock_guard inFlight(blockInFlightMutex_);
  received_.Clear();
  if (!MayReadDirectly() || !readTurn_.BeginDrain()) return;
  std::array<char, ReceiverThread::kBufferSize> buffer;
  std::string_view dropped;
  while (ReceiveBlock(buffer.data(), buffer.size(), std::chrono::milliseconds(0), dropped) == Block::kept) {
  }
  received_.Clear();
  readTurn_.EndDirectRead();
}

void CEthernet::LogSocketError() { AppendEthLogEntry(lastErrorCode_.load()); }

CEthernet::Block CEthernet::ReceiveBlock(char* buffer, std::size_t size, std::chrono::milliseconds wait,
                                         std::string_view& kept) {
  const NetSocket::Received received = socket_.ReceiveWithin(buffer, size, wait);
  // Once Close has woken the socket it reads as shut: that is no news.
  if (received.status != NetSocket::ReceiveStatus::data && !connected_.load()) return Block::connectionEnded;
  switch (received.status) {
    case NetSocket::ReceiveStatus::data:
      if (received.length == 0 || !Accepts(received.from)) return Block::none;
      if (const auto responder = Responder(received.from)) {
        std::lock_guard lock(respondersMutex_);
        responders_.push_back(IpAddressText(*responder));
      }
      kept = std::string_view(buffer, std::min(received.length, size));
      return Block::kept;
    case NetSocket::ReceiveStatus::closed:
      NoteConnectionLost("");
      return Block::connectionEnded;
    case NetSocket::ReceiveStatus::failed:
      // A broken TCP connection reports its error once and then reads as
      // closed; a UDP error belongs to one datagram only.
      if (socket_.Kind() != SocketKind::tcp) return Block::none;
      NoteConnectionLost(received.failure.words);
      return Block::connectionEnded;
    case NetSocket::ReceiveStatus::nothing:
      break;
  }
  return Block::none;
}

bool CEthernet::Accepts(const NetEndpoint& sender) const {
  if (socket_.Kind() == SocketKind::tcp || routing_.load() == kBroadcast) return true;
  return sender == remote_;
}

std::optional<NetEndpoint> CEthernet::Responder(const NetEndpoint& sender) const {
  if (socket_.Kind() == SocketKind::udp && routing_.load() == kBroadcast) return sender;
  return std::nullopt;
}

void CEthernet::NoteConnectionLost(const std::string& systemWords) {
  peerClosed_.store(true);
  RememberError(systemWords.empty() ? "connection closed by " + RemoteText()
                                    : "connection to " + RemoteText() + " broken: " + systemWords);
}

void CEthernet::Fail(int code, std::string reason) {
  lastErrorCode_.store(code);
  RememberError(std::move(reason));
  LogSocketError();
}

void CEthernet::FailOpen(int code, std::string reason) {
  Fail(code, std::move(reason));
  TearDown();
}

void CEthernet::TearDown() {
  connected_.store(false);
  // Ends a direct read's wait as well as the receive thread's.
  socket_.Wake();
  readTurn_.Close();
  receiver_.reset();
  if (service_) {
    service_->CloseService();
    service_.reset();
  }
  socket_.Close();
}

std::string CEthernet::RemoteText() const { return EndpointText(remote_); }

}  // namespace zefo
