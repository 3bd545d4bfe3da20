/*
 * Tests the serial transport against a pseudo-terminal that plays the scale's side of the line.
 * The environment variable maps COM numbers to device paths, and each fixture maps COM7 to the
 * terminal's slave side. A test configures a CSerialPort, opens it and then writes or reads the
 * master side. It checks the termios settings, parameter validation, the receive thread named
 * ComListener, locking against a second user, error texts and the dropping of zero bytes. Results
 * that a background thread produces are polled with Eventually rather than awaited once.
 */
#include "transports/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "case_names.h"
#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "pty_pair.h"

namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

// Waits for a condition that another thread brings about; false when it
// did not come within a generous time.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = 5s) {
  // The condition is tested before the deadline, so a condition that holds at the last moment
  // still counts as success. The poll runs every 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Counts threads of this process whose /proc comm line equals name. If the task directory cannot
// be listed, the error code leaves the range empty and the answer is 0.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    if (std::getline(comm, threadName) && threadName == name) ++count;
  }
  return count;
}

// Turns a null answer into "(null)", so comparisons and streaming never read through a null
// pointer.
std::string Text(const char* answer) { return answer == nullptr ? "(null)" : answer; }

// A port mapped as COM7 to a pseudo-terminal that the test drives.
class SerialPortOverPty : public ::testing::Test {
 protected:
  // The mapping must be in the environment before "COM" is set, so that COM7 resolves to this
  // fixture's terminal.
  void SetUp() override {
    MapPorts("COM7=" + pty_.SlavePath());
    ASSERT_TRUE(port_.SetParameter("COM", "7"));
  }
  // Removes the mapping so it cannot leak into later tests.
  void TearDown() override { ::unsetenv(kComPortsVariable); }

  static void MapPorts(const std::string& map) { ::setenv(kComPortsVariable, map.c_str(), 1); }

  // Receives until `count` bytes came, always asking for what is missing.
  std::string ReceiveBytes(int count) {
    // On timeout the bytes gathered so far are returned, possibly short, so the caller's
    // comparison shows what did arrive.
    std::string bytes;
    Eventually([&] {
      std::string chunk;
      int wanted = count - static_cast<int>(bytes.size());
      port_.Receive(chunk, wanted);
      bytes += chunk;
      return static_cast<int>(bytes.size()) >= count;
    });
    return bytes;
  }

  // True once the receive thread has read everything written to the line.
  bool LineQueueEmptied() {
    // FIONREAD on the slave counts bytes still queued on the line, that is, not yet taken by the
    // port's receive thread.
    return Eventually([&] {
      int waiting = -1;
      return ::ioctl(pty_.SlaveFd(), FIONREAD, &waiting) == 0 && waiting == 0;
    });
  }

  std::string LastError() { return Text(port_.GetParameter("lasterror")); }

  // Reads the settings from the slave descriptor, which shares the line settings the port applied
  // through its own descriptor.
  termios SlaveSettings() {
    termios settings{};
    EXPECT_EQ(::tcgetattr(pty_.SlaveFd(), &settings), 0);
    return settings;
  }

  PtyPair pty_;
  CSerialPort port_;
};

// VMIN and VTIME of 0 make a read return at once with whatever is waiting, even nothing.
TEST_F(SerialPortOverPty, OpenPutsTheLineInRawModeWithoutFlowControl) {
  ASSERT_TRUE(port_.Open());
  const termios line = SlaveSettings();
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK), 0u);
  EXPECT_EQ(line.c_cflag & (CRTSCTS | CSTOPB), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(SerialPortOverPty, EveryRateOfTheTableReachesTheLine) {
  // speeds[i] is the termios constant for entry i of BaudRateTable, so the table is taken to list
  // these eight rates in this order.
  const speed_t speeds[] = {B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};
  ASSERT_TRUE(port_.Open());
  for (std::size_t i = 0; i < BaudRateTable.size(); ++i) {
    const std::string rate = std::to_string(BaudRateTable[i]);
    EXPECT_TRUE(port_.SetParameter("baud", rate.c_str())) << rate;
    const termios line = SlaveSettings();
    EXPECT_EQ(::cfgetospeed(&line), speeds[i]) << rate;
    EXPECT_EQ(::cfgetispeed(&line), speeds[i]) << rate;
  }
}

// Values given before Open are stored and applied when the port opens.
TEST_F(SerialPortOverPty, SettingsStoredWhileClosedReachTheLineAtOpen) {
  ASSERT_TRUE(port_.SetParameter("baud", "57600"));
  ASSERT_TRUE(port_.SetParameter("parity", "E"));
  ASSERT_TRUE(port_.SetParameter("bits", "7"));
  ASSERT_TRUE(port_.Open());
  const termios line = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B57600));
  // A pseudo-terminal keeps no parity or data bits: the stored values tell.
  EXPECT_EQ(Text(port_.GetParameter("parity")), "E");
  EXPECT_EQ(port_.DataBits(), 7);
}

// The line is set to 2400 baud and canonical echoing mode first, so the restore after Close can be
// told apart from the 9600 raw mode used while open.
TEST_F(SerialPortOverPty, CloseGivesBackTheSettingsFoundAtOpen) {
  termios before = SlaveSettings();
  ::cfsetospeed(&before, B2400);
  ::cfsetispeed(&before, B2400);
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::tcsetattr(pty_.SlaveFd(), TCSANOW, &before), 0);

  ASSERT_TRUE(port_.Open());
  const termios whileOpen = SlaveSettings();
  ASSERT_EQ(::cfgetospeed(&whileOpen), static_cast<speed_t>(B9600));
  EXPECT_TRUE(port_.Close());

  const termios after = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B2400));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

// What each parameter accepts, and what is stored afterwards.
struct ParameterCase {
  // Parameter name as passed to SetParameter.
  const char* name;
  const char* value;
  // Whether the port is opened before the parameter is set.
  bool open;
  // The return value SetParameter must give.
  bool accepted;
  // The Stored() text expected afterwards; kDefaults means nothing changed.
  const char* storedAfter;
};

// What Stored() gives for a port with nothing set, open or closed, with COM7 set by the fixture.
constexpr const char* kDefaults = "baud=9600 parity=N bits=8 COM=7 timeout=10";

std::ostream& operator<<(std::ostream& out, const ParameterCase& c) {
  return out << c.name << "=\"" << c.value << "\" on a " << (c.open ? "open" : "closed") << " port";
}

class SerialParameter : public SerialPortOverPty, public ::testing::WithParamInterface<ParameterCase> {
 protected:
  // Joins all five settings into one line, so a single comparison also shows a setting changed by
  // mistake.
  std::string Stored() {
    return "baud=" + Text(port_.GetParameter("baud")) + " parity=" + Text(port_.GetParameter("parity")) +
           " bits=" + std::to_string(port_.DataBits()) + " COM=" + std::to_string(port_.PortNumber()) +
           " timeout=" + std::to_string(port_.ReadTimeout());
  }
};

TEST_P(SerialParameter, IsAcceptedOrRefusedAndStoredAsItShould) {
  const ParameterCase& c = GetParam();
  if (c.open) {
    ASSERT_TRUE(port_.Open());
  }
  ASSERT_EQ(Stored(), kDefaults);
  EXPECT_EQ(port_.SetParameter(c.name, c.value), c.accepted);
  EXPECT_EQ(Stored(), c.storedAfter);
  // Setting a parameter must never open or close the port.
  EXPECT_EQ(port_.IsOpen(), c.open);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialParameter,
    ::testing::Values(
        ParameterCase{"baud", "19200", false, true, "baud=19200 parity=N bits=8 COM=7 timeout=10"},
        ParameterCase{"baud", "115200", true, true, "baud=115200 parity=N bits=8 COM=7 timeout=10"},
        // A rate outside the table is kept out; an open port answers true.
        ParameterCase{"baud", "14400", false, false, kDefaults}, ParameterCase{"baud", "14400", true, true, kDefaults},
        ParameterCase{"baud", "0", true, false, kDefaults}, ParameterCase{"baud", "-9600", true, false, kDefaults},
        ParameterCase{"baud", "fast", true, false, kDefaults}, ParameterCase{"baud", "9600x", false, false, kDefaults},
        ParameterCase{"baud", "99999999999", true, false, kDefaults},
        ParameterCase{"COM", "12", false, true, "baud=9600 parity=N bits=8 COM=12 timeout=10"},
        ParameterCase{"COM", "12", true, true, "baud=9600 parity=N bits=8 COM=12 timeout=10"},
        ParameterCase{"COM", "-1", false, false, kDefaults},
        ParameterCase{"COM", "-5", true, false, kDefaults},
        ParameterCase{"COM", "0", false, false, kDefaults},
        ParameterCase{"COM", "COM3", false, false, kDefaults},
        ParameterCase{"parity", "E", false, true, "baud=9600 parity=E bits=8 COM=7 timeout=10"},
        ParameterCase{"parity", "O", true, true, "baud=9600 parity=O bits=8 COM=7 timeout=10"},
        ParameterCase{"parity", "N", true, true, kDefaults}, ParameterCase{"parity", "e", true, false, kDefaults},
        ParameterCase{"parity", "Even", true, false, kDefaults}, ParameterCase{"parity", "", false, false, kDefaults},
        ParameterCase{"timeout", "250", true, true, "baud=9600 parity=N bits=8 COM=7 timeout=250"},
        ParameterCase{"timeout", "250", false, true, "baud=9600 parity=N bits=8 COM=7 timeout=250"},
        ParameterCase{"timeout", "0", true, false, kDefaults}, ParameterCase{"timeout", "soon", true, false, kDefaults},
        ParameterCase{"bits", "7", true, true, "baud=9600 parity=N bits=7 COM=7 timeout=10"},
        ParameterCase{"bits", "7", false, true, "baud=9600 parity=N bits=7 COM=7 timeout=10"},
        ParameterCase{"bits", "8", true, true, kDefaults}, ParameterCase{"bits", "9", true, false, kDefaults},
        ParameterCase{"bits", "seven", false, false, kDefaults},
        ParameterCase{"Baud", "19200", false, false, kDefaults},
        ParameterCase{"ConnectionKind", "0", false, false, kDefaults},
        ParameterCase{"lasterror", "none", false, false, kDefaults}),
    [](const ::testing::TestParamInfo<ParameterCase>& c) {
      // The open state is appended because the same name and value appear both open and closed.
      return testing::ParameterCaseName(c.param.name, c.param.value) + (c.param.open ? "_open" : "_closed");
    });

TEST_F(SerialPortOverPty, OpenResetsTheReadTimeout) {
  ASSERT_TRUE(port_.SetParameter("timeout", "500"));
  ASSERT_TRUE(port_.Open());
  // A timeout stored while closed does not survive Open, which sets it back to 10.
  EXPECT_EQ(port_.ReadTimeout(), 10u);
}

TEST_F(SerialPortOverPty, OpenCloseAndReopen) {
  // Closing a port that was never opened still answers true.
  EXPECT_TRUE(port_.Close()) << "closing a closed port";
  ASSERT_TRUE(port_.Open());
  EXPECT_TRUE(port_.IsOpen());

  // A second Open keeps the open port: bytes already received stay.
  pty_.Write("abc");
  ASSERT_EQ(ReceiveBytes(1), "a");
  EXPECT_TRUE(port_.Open());
  EXPECT_EQ(ReceiveBytes(2), "bc");

  EXPECT_TRUE(port_.Close());
  EXPECT_FALSE(port_.IsOpen());
  std::string out = "untouched";
  int count = 5;
  // A closed port reports failure and sets count to 0, the number of bytes delivered.
  EXPECT_FALSE(port_.Receive(out, count));
  EXPECT_EQ(count, 0);
  // Close ends the receive thread rather than leaving it running.
  EXPECT_EQ(ThreadsNamed("ComListener"), 0);

  ASSERT_TRUE(port_.Open());
  pty_.Write("again");
  EXPECT_EQ(ReceiveBytes(5), "again");
}

TEST_F(SerialPortOverPty, APortHeldByAnotherProgramIsNotOpened) {
  const int otherProgram = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(otherProgram, 0);
  // An exclusive flock on the slave stands for the other program; the port must see it and refuse.
  ASSERT_EQ(::flock(otherProgram, LOCK_EX | LOCK_NB), 0);

  EXPECT_FALSE(port_.Open());
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_NE(LastError().find(pty_.SlavePath() + " is in use by another program"), std::string::npos) << LastError();

  ::close(otherProgram);
  // Once the lock is released the same port object opens normally.
  EXPECT_TRUE(port_.Open());
}

TEST_F(SerialPortOverPty, ASecondTransportCannotTakeAnOpenPort) {
  ASSERT_TRUE(port_.Open());
  CSerialPort second;
  ASSERT_TRUE(second.SetParameter("COM", "7"));
  EXPECT_FALSE(second.Open());
  EXPECT_FALSE(second.IsOpen());
  // The first port holds the device, so the second is refused with the same wording as a foreign
  // program gets.
  EXPECT_NE(Text(second.GetParameter("lasterror")).find("in use by another program"), std::string::npos);
  // The refused one leaves the owner working.
  pty_.Write("still mine");
  EXPECT_EQ(ReceiveBytes(10), "still mine");
}

struct OpenFailureCase {
  const char* portMap;
  const char* com;
  const char* lastError;
};

TEST_F(SerialPortOverPty, AFailedOpenSaysWhyInPlainWords) {
  // The first path does not exist; /dev/null exists but is not a terminal, so the terminal setup
  // fails and its error text is quoted.
  const OpenFailureCase cases[] = {
      {"COM9=/dev/zefo-no-such-tty", "9",
       "COM9 (/dev/zefo-no-such-tty) not found: is the converter plugged in? (No such file or directory)"},
      {"COM10=/dev/null", "10", "cannot open COM10 (/dev/null) (Inappropriate ioctl for device)"},
  };
  for (const auto& c : cases) {
    MapPorts(c.portMap);
    ASSERT_TRUE(port_.SetParameter("COM", c.com));
    EXPECT_FALSE(port_.Open()) << c.portMap;
    EXPECT_FALSE(port_.IsOpen()) << c.portMap;
    EXPECT_EQ(LastError(), c.lastError);
  }
}

// The "lasterror" of opening COM11 mapped to `path`, as an ordinary user:
// root opens any file, so as root the attempt runs in a child process that
// has dropped to "nobody".
std::string OpenFailureAsOrdinaryUser(const std::string& path) {
  // The attempt builds its own port and mapping, so it runs the same way in this process or in the
  // child.
  const auto attempt = [&] {
    ::setenv(kComPortsVariable, ("COM11=" + path).c_str(), 1);
    CSerialPort port;
    port.SetParameter("COM", "11");
    return port.Open() ? std::string("opened") : Text(port.GetParameter("lasterror"));
  };
  if (::geteuid() != 0) return attempt();
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe";
  const pid_t child = ::fork();
  // In the child only the write end is kept. _exit skips the exit handlers and destructors this
  // process inherited from the parent.
  if (child == 0) {
    ::close(answer[0]);
    // The group is dropped before the user, since once the user is no longer root setgid would be
    // refused.
    const std::string text = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt() : "cannot drop root";
    [[maybe_unused]] const auto written = ::write(answer[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char chunk[256];
  for (ssize_t got; (got = ::read(answer[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(answer[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

TEST(SerialPortAccess, PermissionProblemsNameTheDialoutGroup) {
  const std::string path = ::testing::TempDir() + "zefo-locked-tty";
  // The file holds one byte and no permissions, so the open fails on access before the port can
  // find it is no terminal.
  std::ofstream(path).put('x');
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_EQ(OpenFailureAsOrdinaryUser(path),
            "permission denied on " + path + ": add the user to the dialout group (Permission denied)");
  std::filesystem::remove(path);
}

TEST_F(SerialPortOverPty, ReceiveDeliversAtMostTheCountAndKeepsTheRest) {
  ASSERT_TRUE(port_.Open());
  pty_.Write("abc");
  EXPECT_EQ(ReceiveBytes(2), "ab");
  std::string out;
  int count = 2;
  // Receive answers false when fewer bytes than asked came, and it lowers count to the number
  // delivered: here 1 of 2.
  EXPECT_FALSE(port_.Receive(out, count)) << "one byte short of the two asked for";
  EXPECT_EQ(out, "c");
  EXPECT_EQ(count, 1);
}

TEST_F(SerialPortOverPty, ReceiveHandsOverWaitingBytesWithoutWaitingForMore) {
  constexpr int kBytes = 50;
  ASSERT_TRUE(port_.Open());
  pty_.Write(std::string(kBytes, 'x'));
  ASSERT_EQ(ReceiveBytes(1), "x");
  // All fifty bytes must already sit in the transport before timing starts, so the loop measures
  // only hand-over from the buffer.
  ASSERT_TRUE(LineQueueEmptied());
  // One byte per call from a full buffer: waiting for a new chunk each
  // time would take 100 ms per call, 4.9 s in all.
  const auto start = std::chrono::steady_clock::now();
  std::string taken;
  for (int i = 1; i < kBytes; ++i) {
    std::string out;
    int count = 1;
    port_.Receive(out, count);
    taken += out;
  }
  EXPECT_EQ(taken, std::string(kBytes - 1, 'x'));
  // The limit sits halfway to the 4.9 s that waiting on every call would cost.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(SerialPortOverPty, ReceiveOnASilentLineReturnsEmpty) {
  ASSERT_TRUE(port_.Open());
  std::string out = "old";
  int count = 4;
  // Even with nothing delivered, the output string is cleared rather than left holding "old".
  EXPECT_FALSE(port_.Receive(out, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out, "");
}

TEST_F(SerialPortOverPty, OnlyZeroBytesAreDroppedFromWhatArrives) {
  struct Case {
    std::string line;
    std::string received;
  };
  const Case cases[] = {
      {std::string("AB\0CD", 5), "ABCD"},
      {std::string("\0\0X", 3), "X"},
      {std::string("MT\r\n\0", 5), "MT\r\n"},
  };
  ASSERT_TRUE(port_.Open());
  for (const auto& c : cases) {
    pty_.Write(c.line);
    // Each write waits for the expected length without the zero bytes, so a zero byte that got
    // through would show as a wrong byte, not as a hang.
    EXPECT_EQ(ReceiveBytes(static_cast<int>(c.received.size())), c.received);
  }
}

TEST_F(SerialPortOverPty, EveryByteValuePassesUnchangedBothWays) {
  std::string allBytes;
  // Values run from 1, since a zero byte would be dropped on receive.
  for (int value = 1; value < 256; ++value) allBytes += static_cast<char>(value);
  ASSERT_TRUE(port_.Open());
  ASSERT_TRUE(port_.Send(allBytes));
  EXPECT_EQ(pty_.Read(allBytes.size()), allBytes);
  pty_.Write(allBytes);
  EXPECT_EQ(ReceiveBytes(static_cast<int>(allBytes.size())), allBytes);
}

TEST_F(SerialPortOverPty, SendPutsLongTextsOnTheLineWhole) {
  ASSERT_TRUE(port_.Open());
  for (const std::size_t length : {std::size_t{150}, std::size_t{100000}}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    std::string onTheLine;
    // The master side is read while Send writes. The pseudo-terminal buffers only a limited
    // amount, and a 100000-byte text would otherwise wait on a full line.
    std::thread scale([&] { onTheLine = pty_.Read(length); });
    EXPECT_TRUE(port_.Send(text)) << length;
    scale.join();
    EXPECT_EQ(onTheLine, text) << length;
  }
}

TEST_F(SerialPortOverPty, TextsSentFromTwoThreadsNeverInterleave) {
  constexpr std::size_t kTextBytes = 300;
  constexpr int kTextsPerThread = 40;
  ASSERT_TRUE(port_.Open());
  std::string onTheLine;
  std::thread scale([&] { onTheLine = pty_.Read(2 * kTextsPerThread * kTextBytes); });
  const auto sender = [&](char letter) {
    for (int i = 0; i < kTextsPerThread; ++i) EXPECT_TRUE(port_.Send(std::string(kTextBytes, letter)));
  };
  std::thread first(sender, 'a');
  std::thread second(sender, 'b');
  first.join();
  second.join();
  scale.join();
  ASSERT_EQ(onTheLine.size(), 2 * kTextsPerThread * kTextBytes);
  // Every text is 300 bytes long, so if sends never interleave each 300-byte block starts on a
  // text boundary and holds a single letter.
  for (std::size_t start = 0; start < onTheLine.size(); start += kTextBytes) {
    const std::string text = onTheLine.substr(start, kTextBytes);
    EXPECT_EQ(text, std::string(kTextBytes, text.front())) << "text at byte " << start << " is mixed";
  }
}

// A new command drops what an earlier one left unread; a follow-up request
// of a running command keeps it, since it may be the start of its next line.
TEST_F(SerialPortOverPty, BytesWaitingAreDroppedForANewCommandOnly) {
  ASSERT_TRUE(port_.Open());
  // One byte is taken, so the remaining "tale reply" waits in the transport's buffer when the
  // command starts.
  pty_.Write("stale reply");
  ASSERT_EQ(ReceiveBytes(1), "s");
  ASSERT_TRUE(LineQueueEmptied());
  std::this_thread::sleep_for(50ms);

  std::string reply = "SI\r\n";
  // length 5 asks for exactly "fresh". Exchange drops "tale reply" before sending "SI\r\n", so
  // only the bytes written after the request can fill the reply.
  int length = 5;
  std::thread answer([&] {
    EXPECT_EQ(pty_.Read(4), "SI\r\n");
    pty_.Write("fresh");
  });
  EXPECT_TRUE(port_.Exchange(reply, length, 5000));
  answer.join();
  EXPECT_EQ(reply, "fresh");

  pty_.Write("next ");
  ASSERT_EQ(ReceiveBytes(2), "ne");
  // A plain Send is the follow-up case, so "xt " received before it must still be there
  // afterwards.
  ASSERT_TRUE(port_.Send("Salibinext\r\n"));
  EXPECT_EQ(pty_.Read(12), "Salibinext\r\n");
  EXPECT_EQ(ReceiveBytes(3), "xt ");
}

TEST_F(SerialPortOverPty, SendOnAClosedPortFailsAndSaysWhy) {
  EXPECT_FALSE(port_.Send("SI\r\n"));
  EXPECT_EQ(LastError(), "cannot send: COM7 is not open");
}

TEST_F(SerialPortOverPty, ADeviceThatGoesAwayStopsTheReaderAndIsReported) {
  ASSERT_TRUE(port_.Open());
  ASSERT_TRUE(Eventually([] { return ThreadsNamed("ComListener") == 1; }));
  // Closing the master makes the slave side fail, as a converter unplugged while in use would.
  pty_.CloseMaster();

  const std::string gone = pty_.SlavePath() + " disappeared while open";
  EXPECT_TRUE(Eventually([&] { return LastError().starts_with(gone); })) << LastError();
  // The reader ended instead of polling a dead device.
  EXPECT_TRUE(Eventually([] { return ThreadsNamed("ComListener") == 0; }));

  // The port still counts as open until Close, but Receive and Send both fail and keep the
  // disappearance as the last error.
  EXPECT_TRUE(port_.IsOpen());
  std::string out;
  int count = 10;
  EXPECT_FALSE(port_.Receive(out, count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(port_.Send("SI\r\n"));
  EXPECT_TRUE(LastError().starts_with(gone)) << LastError();

  // Opening again looks for the device afresh instead of keeping the dead one.
  EXPECT_FALSE(port_.Open());
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_TRUE(port_.Close());
}

// While a command reads reply after reply, the reader takes the line
// itself and the receive thread stands aside: bytes may then wait in the
// line rather than in the transport.
class SerialDirectReads : public SerialPortOverPty {
 protected:
  void SetUp() override {
    SerialPortOverPty::SetUp();
    // Opening here means every test of this fixture starts with the reader already reading the
    // line itself.
    ASSERT_TRUE(port_.Open());
    // A reader that finds nothing asks the receive thread to step aside; it
    // does so after the next block it delivers, and the reader takes the
    // second reply from the line itself.
    std::string nothing;
    // Asks for four bytes while none are waiting; this empty read is what asks the receive thread
    // to step aside.
    int count = 4;
    port_.Receive(nothing, count);
    for (const std::string reply : {"MA\r\n", "MB\r\n"}) {
      pty_.Write(reply);
      ASSERT_EQ(ReceiveBytes(static_cast<int>(reply.size())), reply);
    }
  }
};

TEST_F(SerialDirectReads, ANewCommandDropsALateReplyStillInTheLine) {
  pty_.Write("late\r\n");
  // Gives the late reply time to reach the line before the discard, so the discard is tested on
  // bytes the reader has not taken.
  std::this_thread::sleep_for(20ms);
  port_.DiscardReceived();
  pty_.Write("fresh\r\n");
  EXPECT_EQ(ReceiveBytes(7), "fresh\r\n");
}

TEST_F(SerialDirectReads, TheReaderDropsZeroBytesAndKeepsWhatItDidNotAskFor) {
  pty_.Write(std::string("M\0C\r\n", 5));
  // The zero byte is dropped and not counted: two bytes asked give "MC", and the "\r\n" read past
  // them stays for the next call.
  EXPECT_EQ(ReceiveBytes(2), "MC");
  EXPECT_EQ(ReceiveBytes(2), "\r\n");
}

TEST_F(SerialDirectReads, CloseEndsAReaderWaitingOnTheLine) {
  std::atomic<bool> readerDone{false};
  std::thread reader([&] {
    while (port_.IsOpen()) {
      std::string out;
      int count = 10;
      port_.Receive(out, count);
    }
    // The loop can end only when IsOpen turns false, so this flag shows Close reached a reader
    // blocked on the line.
    readerDone = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(port_.Close());
  EXPECT_TRUE(Eventually([&] { return readerDone.load(); }));
  reader.join();
  // An ordinary Close leaves no error, unlike a device that disappears.
  EXPECT_EQ(LastError(), "");
}

TEST_F(SerialDirectReads, ADeviceThatGoesAwayUnderTheReaderIsReported) {
  pty_.CloseMaster();
  const std::string gone = pty_.SlavePath() + " disappeared while open";
  // With the receive thread aside, the loss is noticed only by a reader, so each poll reads before
  // it checks the error.
  EXPECT_TRUE(Eventually([&] {
    std::string out;
    int count = 10;
    port_.Receive(out, count);
    return LastError().starts_with(gone);
  })) << LastError();
  EXPECT_FALSE(port_.Open());
  EXPECT_TRUE(port_.Close());
}

TEST_F(SerialPortOverPty, ComportsListsTheMappedPortsInNumberOrder) {
  PtyPair other;
  // COM8 maps to a path that does not exist, so the list must leave it out. COM40 is listed first
  // in the mapping to test the ordering.
  MapPorts("COM40=" + other.SlavePath() + ",COM7=" + pty_.SlavePath() + ",COM8=/dev/zefo-no-such-tty");

  const std::string ports = Text(port_.GetParameter("comports"));
  ASSERT_TRUE(ports.ends_with("\r\n")) << ports;
  std::vector<std::uint32_t> numbers;
  // The answer is lines of "COMn" each ended by "\r\n"; the number after the three letters is
  // parsed for the order check.
  for (std::size_t start = 0; start < ports.size();) {
    const auto end = ports.find("\r\n", start);
    const std::string line = ports.substr(start, end - start);
    ASSERT_TRUE(line.starts_with("COM")) << line;
    numbers.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(3))));
    start = end + 2;
  }
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_NE(ports.find("COM7\r\n"), std::string::npos) << ports;
  EXPECT_NE(ports.find("COM40\r\n"), std::string::npos) << ports;
  EXPECT_EQ(ports.find("COM8\r\n"), std::string::npos) << "a mapped device that does not exist: " << ports;
  // Order is by number, not text: 7 comes before 40, although "COM40" sorts before "COM7" as a
  // string.
  EXPECT_LT(ports.find("COM7\r\n"), ports.find("COM40\r\n"));

  // "comportpaths" gives "COMn=path" lines, so each listed port can be traced to its device.
  const std::string paths = Text(port_.GetParameter("comportpaths"));
  EXPECT_NE(paths.find("COM7=" + pty_.SlavePath() + "\r\n"), std::string::npos) << paths;
  EXPECT_NE(paths.find("COM40=" + other.SlavePath() + "\r\n"), std::string::npos) << paths;
}

// A port list stays readable while the caller asks other questions.
TEST_F(SerialPortOverPty, ComportsAnswerOutlivesOtherAnswers) {
  MapPorts("COM7=" + pty_.SlavePath());
  // The pointer itself is kept, not a copy, and is read again after three other answers have been
  // produced.
  const char* ports = port_.GetParameter("comports");
  const std::string copy = Text(ports);
  ASSERT_NE(copy.find("COM7\r\n"), std::string::npos) << copy;
  port_.GetParameter("baud");
  port_.GetParameter("parity");
  port_.GetParameter("lasterror");
  EXPECT_EQ(std::string(ports), copy);
}

TEST_F(SerialPortOverPty, TheDeviceObjectCommandsAScaleOnTheSerialPort) {
  CZEFOScale scale;
  scale.SetConnectionKind(0);
  // Connection kind 0 answers as "RS232", the serial transport.
  EXPECT_EQ(Text(scale.GetParameter("ConnectionKind")), "RS232");
  ASSERT_TRUE(scale.SetParameter("COM", "7"));
  ASSERT_TRUE(scale.SetParameter("baud", "115200"));
  ASSERT_TRUE(scale.Connect());
  // The answer comes with a surplus that stays for the next read.
  std::thread answer([&] {
    // Answers only a correctly framed SJ request; any other request gets no reply and SendSJ is
    // left to time out.
    if (pty_.Read(4) == "SJ\r\n") pty_.Write("MJ\r\nextra");
  });
  EXPECT_TRUE(scale.SendSJ(2000));
  answer.join();
  std::string rest;
  int count = 5;
  Eventually([&] {
    std::string chunk;
    int wanted = count - static_cast<int>(rest.size());
    // The surplus is read through the scale's own transport, which shows SendSJ consumed only its
    // reply line.
    scale.Transport().Receive(chunk, wanted);
    rest += chunk;
    return rest.size() >= 5;
  });
  EXPECT_EQ(rest, "extra");
  EXPECT_TRUE(scale.Disconnect());
}

}  // namespace
}  // namespace zefo
