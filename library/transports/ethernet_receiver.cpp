#include "transports/ethernet_receiver.h"

#include <array>

namespace zefo {

CEthernet::ReceiverThread::ReceiverThread(CEthernet& owner, NetSocket& socket) : owner_(owner), socket_(socket) {
  thread_.Start("EthernetReceiver", [this] { Execute(); });
}

CEthernet::ReceiverThread::~ReceiverThread() {
  thread_.RequestStop();
  socket_.Wake();
  thread_.Join();
}

void CEthernet::ReceiverThread::Execute() {
  std::array<char, kBufferSize> buffer{};
  while (!thread_.StopRequested()) {
    // While a reader takes the socket itself, only the wake-up is watched.
    if (const auto aside = owner_.readTurn_.ReceiverStandsAside()) {
      if (socket_.Wait(false, *aside) == NetSocket::WaitEnd::woken) return;
      continue;
    }
    // After a TCP peer has closed, every receive would return at once: from
    // then on only the wake-up is watched.
    if (!socket_.WaitReadable(!owner_.peerClosed_.load())) return;
    std::string_view kept;
    const std::lock_guard inFlight(owner_.blockInFlightMutex_);
    if (owner_.ReceiveBlock(buffer.data(), buffer.size(), std::chrono::milliseconds(0), kept) == Block::kept) {
      owner_.received_.Append(kept);
    }
  }
}

}  // namespace zefo
