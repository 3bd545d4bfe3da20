#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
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
  for (const auto& [timeout, rounded] :
       std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {100, 100}, {150, 200}, {250, 300}}) {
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
  // Every line arrived, none after a time-out; how much of the prolonged
  // time was left depends on where the slices fell.
  const auto events = handler.Events();
  ASSERT_EQ(events.size(), 6u);
  for (const auto& event : events) EXPECT_TRUE(event.starts_with("line:")) << event;
  EXPECT_TRUE(events.back().starts_with("line:END\r\n@")) << events.back();
}

// A device that trickles bytes without ever ending its line holds the
// command only for the longest time a line may take, then the silence
// countdown runs as if nothing came.
TEST(Listener, TrickleWithoutLineEndTimesOutAfterTheLongestLineTime) {
  ScriptedTransport transport;
  RecordingHandler handler;
  transport.Deliver("R\r\n");  // a whole line first: the trickle is a new line
  const auto trickleFor = milliseconds(3 * WatcherThread::kLongestLineMs);
  for (auto sent = milliseconds(0); sent < trickleFor; sent += milliseconds(50))
    transport.Deliver("x", milliseconds(50));
  WatcherThread listener(transport, handler, 0, false, 0);
  listener.SetTimeout(200);
  const auto start = std::chrono::steady_clock::now();
  listener.Start();
  ASSERT_TRUE(handler.done_.WaitFor(trickleFor));
  listener.WaitFor();
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(WatcherThread::kLongestLineMs));
  EXPECT_EQ(handler.Events(), (std::vector<std::string>{"line:R\r\n@200", "timeout@0"}));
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
  // Six empty receives of 100 ms each outlast the command's 500 ms limit.
  ASSERT_TRUE(transport.WaitForEmptyReceives(transport.EmptyReceives() + 6, seconds(30)));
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

// Throws once, from the line or from the time-out callback, and behaves
// like the recording handler afterwards.
enum class ThrowFrom { Line, Timeout };

class ThrowingOnceHandler : public RecordingHandler {
 public:
  explicit ThrowingOnceHandler(ThrowFrom from) : from_(from) {}
  bool OnReplyLine(const std::string& line, int& remainingMs) override {
    if (from_ == ThrowFrom::Line) ThrowTheFirstTime();
    return RecordingHandler::OnReplyLine(line, remainingMs);
  }
  void OnReplyTimeout(int& remainingMs) override {
    if (from_ == ThrowFrom::Timeout) ThrowTheFirstTime();
    RecordingHandler::OnReplyTimeout(remainingMs);
  }

  ManualResetEvent thrown_;

 private:
  void ThrowTheFirstTime() {
    if (thrown_.IsSet()) return;
    thrown_.Set();
    throw std::runtime_error("handler failed");
  }

  const ThrowFrom from_;
};

struct HandlerErrorCase {
  const char* name;
  ThrowFrom from;
};

void PrintTo(const HandlerErrorCase& error, std::ostream* out) { *out << error.name; }

class ListenerHandlerError : public ::testing::TestWithParam<HandlerErrorCase> {};

// Only the listener's own catch keeps a resuming listener alive: without
// it the thread ends and the standing command is lost.
TEST_P(ListenerHandlerError, EndsOnlyTheFailingCommandAndTheStandingOneResumes) {
  ScriptedTransport transport;
  ThrowingOnceHandler handler(GetParam().from);
  if (GetParam().from == ThrowFrom::Line) transport.Deliver("X\r\n");
  WatcherThread listener(transport, handler, 10, /*resume=*/true, /*resumeState=*/0);
  listener.SetTimeout(100);
  listener.Start();
  ASSERT_TRUE(handler.thrown_.WaitFor(seconds(5)));
  transport.Deliver("END\r\n");
  EXPECT_TRUE(handler.done_.WaitFor(seconds(5)));
  listener.Terminate();
  listener.WaitFor();
  EXPECT_EQ(listener.State(), 0);
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"line:END\r\n@0"});
}

INSTANTIATE_TEST_SUITE_P(Throws, ListenerHandlerError,
                         ::testing::Values(HandlerErrorCase{"FromLine", ThrowFrom::Line},
                                           HandlerErrorCase{"FromTimeout", ThrowFrom::Timeout}),
                         [](const ::testing::TestParamInfo<HandlerErrorCase>& error) {
                           return std::string(error.param.name);
                         });

}  // namespace
}  // namespace zefo
