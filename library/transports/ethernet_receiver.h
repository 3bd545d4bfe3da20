#ifndef ZEFO_TRANSPORTS_ETHERNET_RECEIVER_H
#define ZEFO_TRANSPORTS_ETHERNET_RECEIVER_H

#include "platform/named_thread.h"
#include "platform/net_socket.h"
#include "transports/ethernet.h"

namespace zefo {

// Collects what arrives on the transport's socket and hands each block to
// the transport, except while a reader reads the socket itself (ReadTurn).
// Runs from construction; the destructor wakes and joins it, and only then
// may the socket close.
class CEthernet::ReceiverThread {
 public:
  // One receive takes at most this much; a longer datagram is cut.
  static constexpr std::size_t kBufferSize = 512;

  ReceiverThread(CEthernet& owner, NetSocket& socket);
  ReceiverThread(const ReceiverThread&) = delete;
  ReceiverThread& operator=(const ReceiverThread&) = delete;
  ~ReceiverThread();

 private:
  void Execute();

  CEthernet& owner_;
  NetSocket& socket_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
