#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/watcher_thread.h"
#include "platform/manual_reset_event.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ScriptedTransport;

// Records what the listener hands on; each line may prolong or finish.
class RecordingHandler : public ReplyHandler {
 public:
  bool OnReplyLine(const std::string& line, int& remainingMs) override {
    std::lock_guard lock(mutex_);
    events_.push_back("line:" + line + "@" + std::to_string(remainingMs));
    if (prolongTo_ > 0) remainingMs = prolongTo_;
    const bool finished = line == finishOn_;
    if (finished) done_.Set();
    return finished;
  }
  void OnReplyTimeout(int& remainingMs) override {
    std::lock_guard lock(mutex_);
    events_.push_back("timeout@" + std::to_string(remainingMs));
    done_.Set();
  }
  void OnCommandAbandoned() override {
    std::lock_guard lock(mutex_);
    events_.push_back("abandoned");
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::string finishOn_ = "END\r\n";
  int prolongTo_ = 0;
  ManualResetEvent done_;

 private:
  mutable std::mutex mutex_;  // guards events_
  std::vector<std::string> events_;
};

TEST(SliceRounding, TimeOutsRoundUpToWholeSlices) {
  for (const auto& [timeout, rounded] : std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {100, 100}, {150, 200}, {250, 300}}) {
    EXPECT_EQ(RoundUpToSlices(timeout), rounded) << timeout;
  }
}

TEST(Listener, TimeOutOf150IsTwoSilentSlices) {
  ScriptedTransport transport;
  RecordingHandler handler;
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(150);
  const auto start = std::chrono::steady_clock::now();
  listener.Start();
  listener.WaitFor();
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"timeout@0"});
}

TEST(Listener, TimeOutZeroNeverTimesOut) {
  ScriptedTransport transport;
  RecordingHandler handler;
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(0);
  listener.Start();
  EXPECT_FALSE(handler.done_.WaitFor(milliseconds(450)));
  EXPECT_TRUE(listener.Running());
  transport.Deliver("END\r\n");
  EXPECT_TRUE(handler.done_.WaitFor(seconds(5)));
  listener.WaitFor();
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"line:END\r\n@0"});
}

TEST(Listener, TwoLinesInOneSliceAreHandedOnInOrderUntilFinished) {
  ScriptedTransport transport;
  RecordingHandler handler;
  handler.finishOn_ = "A\r\n";
  transport.Deliver("A\r\nB\r\n");
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(1000);
  listener.Start();
  listener.WaitFor();
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"line:A\r\n@1000"});
}

TEST(Listener, LineSplitOverTwoSlicesIsHandedOnWholeWithoutCountingDown) {
  ScriptedTransport transport;
  RecordingHandler handler;
  handler.finishOn_ = "MT\r\n";
  transport.Deliver("MT");
  transport.Deliver("\r\n", milliseconds(150));  // lands in a later slice
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(100);  // one silent slice would end the command
  listener.Start();
  listener.WaitFor();
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"line:MT\r\n@100"});
}

TEST(Listener, HandlerKeepsALongCommandAlive) {
  ScriptedTransport transport;
  RecordingHandler handler;
  handler.prolongTo_ = 200;
  // Gaps of one and a half slices: each would end a 100 ms command alone.
  transport.Deliver("R\r\n");
  for (int i = 0; i < 4; ++i) transport.Deliver("R\r\n", milliseconds(150));
  transport.Deliver("END\r\n", milliseconds(150));
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(100);
  listener.Start();
  listener.WaitFor();
  const auto events = handler.Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events.back(), "line:END\r\n@200");
}

TEST(Listener, ResumedCommandListensAgainInItsOldState) {
  ScriptedTransport transport;
  RecordingHandler handler;
  handler.finishOn_ = "DONE\r\n";
  transport.Deliver("DONE\r\n");
  WatcherThread listener(transport, handler, 10, /*resume=*/true, /*resumeState=*/0);
  listener.SetTimeout(500);
  listener.Start();
  EXPECT_TRUE(handler.done_.WaitFor(seconds(5)));
  // After the command, the listener is back in state 0 without limit.
  for (int i = 0; i < 500 && listener.State() != 0; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(listener.State(), 0);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(listener.Running());
  EXPECT_EQ(listener.Timeout(), 0);
  handler.done_.Reset();
  transport.Deliver("DONE\r\n");
  EXPECT_TRUE(handler.done_.WaitFor(seconds(5)));
  listener.WaitFor();
  EXPECT_EQ(handler.Events(), (std::vector<std::string>{"line:DONE\r\n@500", "line:DONE\r\n@0"}));
}

TEST(Listener, StopFromOutsideIsReportedToTheHandler) {
  ScriptedTransport transport;
  RecordingHandler handler;
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(0);
  listener.Start();
  listener.Terminate();
  listener.WaitFor();
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"abandoned"});
}

class ThrowingHandler : public RecordingHandler {
 public:
  bool OnReplyLine(const std::string&, int&) override { throw std::runtime_error("bad line"); }
};

TEST(Listener, AnErrorInTheHandlerEndsTheCommandNotTheProcess) {
  ScriptedTransport transport;
  ThrowingHandler handler;
  transport.Deliver("X\r\n");
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(0);
  listener.Start();
  listener.WaitFor();
  EXPECT_FALSE(listener.Running());
}

}  // namespace
}  // namespace zefo
