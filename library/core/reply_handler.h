#ifndef ZEFO_CORE_REPLY_HANDLER_H
#define ZEFO_CORE_REPLY_HANDLER_H

#include <string>

namespace zefo {

// What the listener hands reply lines and silences to.
class ReplyHandler {
 public:
  // line ends with its CR LF. Returns true when the command is finished.
  // remainingMs may be rewritten to prolong the command.
  virtual bool OnReplyLine(const std::string& line, int& remainingMs) = 0;
  // Called when the time left has run out; a positive remainingMs keeps
  // the command alive.
  virtual void OnReplyTimeout(int& remainingMs) = 0;
  // Called when the command ends before it was over: the listener was
  // stopped from outside, or the peer sent a run of bytes too long to be a
  // reply line. The command can still tell its caller how it ended.
  virtual void OnCommandAbandoned() = 0;

 protected:
  ~ReplyHandler() = default;
};

}  // namespace zefo

#endif
