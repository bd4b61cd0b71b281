// The interpreter's own output streams: chunked writes, and the end of the
// process when a write fails (status 128; one line on the error stream for
// standard output, none when its reader has gone or for the error stream
// itself), which is not the assertion.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "runtime/internal_failure.h"
#include "runtime/out_stream.h"
#include "runtime/write_failure.h"

namespace {

// The sizes of the write calls that reach a packet socket: each call is one
// packet.
struct PacketSink {
  int fds[2];
  PacketSink() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0); }
  ~PacketSink() {
    close(fds[0]);
    close(fds[1]);
  }
  std::vector<size_t> calls() {
    shutdown(fds[0], SHUT_WR);
    std::vector<size_t> sizes;
    std::vector<char> buf(1 << 16);
    for (;;) {
      ssize_t n = recv(fds[1], buf.data(), buf.size(), MSG_DONTWAIT);
      if (n <= 0) break;
      sizes.push_back((size_t)n);
    }
    return sizes;
  }
};

TEST(OutStream, WritesInChunksOfAtMost4096Bytes) {
  struct Case {
    size_t length;
    std::vector<size_t> calls;
  };
  const std::vector<Case> cases = {
      {0, {}}, {1, {1}}, {4096, {4096}}, {4097, {4096, 1}}, {8193, {4096, 4096, 1}}};
  for (const Case &c : cases) {
    PacketSink sink;
    OutStream s{sink.fds[0]};
    std::string text(c.length, 'x');
    write_bytes(s, make_bytes_from(text.data(), (int64_t)text.size()));
    EXPECT_EQ(sink.calls(), c.calls) << c.length;
  }
  PacketSink sink;
  OutStream s{sink.fds[0]};
  write_int(write_cstring(s, ""), -2147483647 - 1);
  EXPECT_EQ(sink.calls(), std::vector<size_t>{11});
}

// Points descriptor fd at a pipe whose reader has gone, or at /dev/full.
void break_descriptor(int fd, bool reader_gone) {
  signal(SIGPIPE, SIG_IGN);
  int target;
  if (reader_gone) {
    int p[2];
    if (pipe(p) != 0) _exit(99);
    close(p[0]);
    target = p[1];
  } else {
    target = open("/dev/full", O_WRONLY);
  }
  if (target < 0 || dup2(target, fd) < 0) _exit(99);
}

TEST(OutStreamDeathTest, FailedWriteEndsWithStatus128) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        break_descriptor(1, false);
        write_cstring(stdout_stream, "lost");
        _exit(0);
      },
      testing::ExitedWithCode(STATUS_OUTPUT_FAILED),
      "^Could not write standard output: No space left on device\\.\n$");
  // The reader has gone: no line.
  EXPECT_EXIT(
      {
        break_descriptor(1, true);
        write_int(stdout_stream, 7);
        _exit(0);
      },
      testing::ExitedWithCode(STATUS_OUTPUT_FAILED), "^$");
  // The error stream itself: nothing more is written anywhere.
  EXPECT_EXIT(
      {
        break_descriptor(2, false);
        write_bytes(stderr_stream, make_bytes("lost"));
        _exit(0);
      },
      testing::ExitedWithCode(STATUS_OUTPUT_FAILED), "");
}

TEST(OutStreamDeathTest, InternalFailureStillAssertsWhenStandardOutputFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        break_descriptor(1, false);
        redv_fail("why?");
      },
      "ASSERTION FAILED:tests/unit/out_stream_test.cpp:");
}

} // namespace
