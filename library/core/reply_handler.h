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
  // Called when the listener is stopped from outside before the command
  // was over, so the command can still tell its caller how it ended.
  virtual void OnCommandAbandoned() = 0;

 protected:
  ~ReplyHandler() = default;
};

}  // namespace zefo

#endif
