#include "transports/ethernet_receiver.h"

#include <algorithm>
#include <array>

namespace zefo {

CEthernet::ReceiverThread::ReceiverThread(CEthernet& owner, NetSocket& socket, Ipv4Endpoint remote)
    : owner_(owner), socket_(socket), remote_(remote) {
  thread_.Start("EthernetReceiver", [this] { Execute(); });
}

CEthernet::ReceiverThread::~ReceiverThread() {
  thread_.RequestStop();
  socket_.Wake();
  thread_.Join();
}

bool CEthernet::ReceiverThread::Accepts(const Ipv4Endpoint& sender) const {
  if (socket_.Kind() == SocketKind::tcp || owner_.routing_.load() == kBroadcast) return true;
  return sender == remote_;
}

std::optional<std::uint32_t> CEthernet::ReceiverThread::Responder(const Ipv4Endpoint& sender) const {
  if (socket_.Kind() == SocketKind::udp && owner_.routing_.load() == kBroadcast) return sender.address;
  return std::nullopt;
}

void CEthernet::ReceiverThread::Execute() {
  std::array<char, kBufferSize> buffer{};
  // After a TCP peer has closed, every receive would return at once: from
  // then on only the wake-up is watched.
  bool peerOpen = true;
  while (!thread_.StopRequested() && socket_.WaitReadable(peerOpen)) {
    const NetSocket::Received received = socket_.ReceiveFrom(buffer.data(), buffer.size());
    switch (received.status) {
      case NetSocket::ReceiveStatus::data:
        if (received.length > 0 && Accepts(received.from)) {
          owner_.TakeBlock(std::string_view(buffer.data(), std::min(received.length, buffer.size())),
                           Responder(received.from));
        }
        break;
      case NetSocket::ReceiveStatus::closed:
        peerOpen = false;
        owner_.NoteConnectionLost(remote_, "");
        break;
      case NetSocket::ReceiveStatus::failed:
        // A broken TCP connection reports its error once and then reads as
        // closed; a UDP error belongs to one datagram only.
        if (socket_.Kind() == SocketKind::tcp) {
          peerOpen = false;
          owner_.NoteConnectionLost(remote_, received.failure.words);
        }
        break;
      case NetSocket::ReceiveStatus::nothing:
        break;
    }
  }
}

}  // namespace zefo
