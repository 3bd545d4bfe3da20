#ifndef ZEFO_TRANSPORTS_ETHERNET_H
#define ZEFO_TRANSPORTS_ETHERNET_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interfejs.h"
#include "platform/net_socket.h"
#include "transports/read_turn.h"
#include "transports/receive_buffer.h"

namespace zefo {

// The transport of connection kind 2: the scale behind its Ethernet module,
// reached over IPv4 or IPv6 by TCP or UDP, unicast or broadcast (IPv4).
//
// Parameters (names and values compared exactly):
//   "protokol"  "tcp" | "udp"            set
//   "routing"   "unicast" | "broadcast"  set; broadcast also selects UDP
//   "ip"        dotted IPv4 or IPv6      set, get; checked at Open
//               address (no brackets)
//   "port"      1..65535                 set, get; a value that is not a
//               whole number throws std::invalid_argument to the caller
//   "broadcastip"                        get: every sender of a block in
//               broadcast mode since the last Send, each followed by CR LF
//   "baud", "parity"                     set through the module's service
//               channel; false while there is none (port 65535, an IPv6
//               address: the channel is IPv4 only, or closed)
//   "baud", "owner", "mac", "firmVer"    get from the module; "?" when
//               there is nobody to ask
//   "lasterror"                          get: why the last Open, Send or
//               Close failed
//
// Threads: parameters, Open and Close belong to the caller's thread; Send
// and Receive may also come from the listener. The receive thread
// "EthernetReceiver" runs while the transport is open, and the module
// service has its own, "TibboServiceReceiver". Socket failures are appended
// to "EthLog.log" in the current directory. A TCP send that the peer takes
// no byte of for 5 s fails and closes the connection.
class CEthernet final : public CInterfejs {
 public:
  class ReceiverThread;
  class TibboService;

  enum Routing : int { kUnicast = 0, kBroadcast = 1 };
  enum Protocol : int { kUdp = 0, kTcp = 1 };
  static constexpr int kServicePort = 65535;

  CEthernet();
  ~CEthernet() override;

  bool ApplyBaudRate(bool accepted) override;
  bool ApplyParity(bool accepted) override;
  bool SetParameter(const char* name, const char* value) override;
  const char* GetParameter(const char* name) override;
  bool Open() override;
  bool Close() override;
  bool IsOpen() override { return connected_.load(); }
  bool Send(const std::string& text) override;
  // Delivers everything received so far, whatever count asked for; waits up
  // to 100 ms only when nothing is waiting.
  bool Receive(std::string& out, int& count) override;
  bool SetReadTimeout(int) override { return false; }
  void DiscardReceived() override;

  // Appends an entry with the last error code to "EthLog.log".
  void LogSocketError();

 private:
  bool SetPort(const char* value);
  std::string ReadFirmwareVersion();
  std::string ResponderListText();

  // Receives one block from the socket into `buffer`, waiting up to `wait`
  // for it; kept (with its bytes in `kept`) when Accepts it; connectionEnded
  // when the TCP peer closed or broke the connection, or Close woke the
  // socket. The caller decides where kept bytes go.
  enum class Block { kept, none, connectionEnded };
  Block ReceiveBlock(char* buffer, std::size_t size, std::chrono::milliseconds wait, std::string_view& kept);
  // A block is kept unless it is a unicast UDP datagram from someone else.
  bool Accepts(const NetEndpoint& sender) const;
  // In broadcast mode every UDP sender is noted as a responder.
  std::optional<NetEndpoint> Responder(const NetEndpoint& sender) const;
  // The TCP peer closed (no words) or broke the connection.
  void NoteConnectionLost(const std::string& systemWords);
  // While a command reads reply after reply, the reader takes the socket
  // itself; in broadcast mode every block goes through the receive thread,
  // which notes its sender.
  bool MayReadDirectly() const;
  // Waits up to `wait` for the socket, reading it on this thread; what the
  // receive thread kept before it stood aside, or else the next block, goes
  // straight into `out`. False when the turn was not this thread's.
  bool ReadDirectly(std::string& out, std::chrono::milliseconds wait);

  // Records the failure for "lasterror" and the log.
  void Fail(int code, std::string reason);
  void FailOpen(int code, std::string reason);  // with connectionMutex_ held
  // Closes socket, receive thread and service; with connectionMutex_ held.
  void TearDown();
  std::string RemoteText() const;

  // Set on the caller's thread; read by Open and by Send and the receive
  // thread while connected.
  std::atomic<int> routing_{kUnicast};
  std::atomic<int> protocol_{kTcp};
  int port_ = 0;
  std::string ip_ = "0";
  std::atomic<int> lastErrorCode_{0};

  // guards socket_, remote_, receiver_, service_ and every step of Open,
  // Close and Send, so that the socket cannot close under a Send. While
  // connected, the receive thread and a direct reader (readTurn_) also use
  // socket_ and remote_, which change only while closed.
  std::mutex connectionMutex_;
  NetSocket socket_;
  NetEndpoint remote_;
  std::unique_ptr<ReceiverThread> receiver_;
  std::unique_ptr<TibboService> service_;
  std::atomic<bool> connected_{false};
  // Set by the receive thread when the TCP peer closed or broke the
  // connection; the next Open connects again.
  std::atomic<bool> peerClosed_{false};

  ReceiveBuffer received_;
  ReadTurn readTurn_;
  // Held by the receive thread from its read of the socket until the block
  // is in received_, and by DiscardReceived while it empties both: a late
  // reply cannot slip past a discard on its way into the buffer.
  std::mutex blockInFlightMutex_;

  std::mutex respondersMutex_;  // guards responders_
  std::vector<std::string> responders_;
};

}  // namespace zefo

#endif
