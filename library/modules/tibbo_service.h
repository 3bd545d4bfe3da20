#ifndef ZEFO_MODULES_TIBBO_SERVICE_H
#define ZEFO_MODULES_TIBBO_SERVICE_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/named_thread.h"
#include "platform/net_socket.h"
#include "transports/ethernet.h"

namespace zefo {

// What a service reply must look like to answer the command sent.
enum class TibboReplyShape {
  acceptance,  // one character: "A", or a refusal
  value,       // the acceptance character and a value after it
  version,     // a value that is not a status reply (which holds "/")
};

// The Ethernet module's service channel: short ASCII commands in UDP
// datagrams to the module's port 65535, one reply datagram each ("A" for
// accepted). Commands are synchronous and wait a fixed time for their
// reply; the receive thread "TibboServiceReceiver" takes the replies.
//
// Commands are meant for one thread at a time; the transport serialises
// them.
class CEthernet::TibboService {
 public:
  static constexpr std::uint16_t kPort = 65535;
  // A longer reply datagram is not a reply of the module: it is dropped.
  static constexpr std::size_t kReplyLimit = 64;
  static constexpr std::chrono::milliseconds kCommandWait{50};
  static constexpr std::chrono::milliseconds kQueryWait{200};
  // A lost rate switch costs more than a repeated one: a scale may already
  // wait at the new rate. Repeated on silence (not on a refusal) this long.
  static constexpr std::chrono::milliseconds kRateSwitchWait{500};

  // A running service talking to the module at `moduleAddress`; null when
  // its socket cannot be set up, with the reason in `failure`.
  static std::unique_ptr<TibboService> Start(std::uint32_t moduleAddress, SocketFailure& failure);

  explicit TibboService(std::uint32_t moduleAddress);
  TibboService(const TibboService&) = delete;
  TibboService& operator=(const TibboService&) = delete;
  ~TibboService();

  bool Login();
  bool Logout();
  // Asked again on silence within kRateSwitchWait.
  bool WriteBaudRate(unsigned code);
  bool WriteParity(unsigned code);
  // The module's serial rate in bits per second, 0 when unreadable.
  int ReadBaudRate();
  std::string ReadStatus();
  std::string ReadVersion();
  // Stops the receive thread and closes the socket; safe to call twice.
  void CloseService();

 private:
  bool Begin(SocketFailure& failure);
  void Execute();
  // Sends the command and waits for its own reply: a late reply of an
  // earlier command never counts for this one, nor does a reply of another
  // shape. Empty when none came in time.
  std::string Exchange(const std::string& command, TibboReplyShape shape, std::chrono::milliseconds wait);
  bool Accepted(const std::string& command) {
    return Exchange(command, TibboReplyShape::acceptance, kCommandWait) == "A";
  }

  const Ipv4Endpoint module_;
  NetSocket socket_;
  NamedThread thread_;

  std::mutex replyMutex_;  // guards reply_ and replied_
  std::condition_variable replyArrived_;
  std::string reply_;
  bool replied_ = false;
};

// What the module's replies mean, kept apart so that they can be checked
// without a module.

// "GBR" reply: the acceptance character and the baud code digit; the rate,
// or 0 when the reply holds no valid code.
int BaudRateFromReply(const std::string& reply);
// Status reply: "A" mac "/" owner "/" more; "?" for an empty reply.
std::string OwnerFromStatus(const std::string& status);
std::string MacFromStatus(const std::string& status);
// Parity letter to module code: E 1, O 2, anything else 0.
unsigned ParityCode(char parity);
// Whether a reply has the shape the command sent waits for.
bool ReplyHasShape(const std::string& reply, TibboReplyShape shape);

}  // namespace zefo

#endif
