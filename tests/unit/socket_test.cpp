// socket_test.cpp - the socket bindings, name resolution, byte order,
// descriptor sets and directory streams, called through the registry as
// the machine calls them. Network traffic stays on 127.0.0.1; every
// receive has a time-out, so no test can wait for ever.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "bindings/dir.h"
#include "bindings/net_names.h"
#include "kinds/hint.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/registry.h"
#include "runtime/node.h"
#include "builtin_call.h"

namespace {

// ------------------------------------------------------------ helpers

void *pointer_of(Value v) { return (void *)(uintptr_t)int_of(v); }

int64_t icall(const char *name, std::vector<Value> args = {}) {
  return int_of(call(name, std::move(args)));
}

// The offset counts bytes and need not be aligned for T, because the value is copied out instead
// of being read through a cast pointer.
template <typename T> T load(const void *p, int offset) {
  T x;
  memcpy(&x, (const unsigned char *)p + offset, sizeof x);
  return x;
}

// A 127.0.0.1 socket address with the given port (host order).
sockaddr_in loopback(uint16_t port) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  // Port 0 asks the kernel for any free port at bind time; bound_port then finds out which one it
  // gave.
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The port a socket is bound to (host order).
uint16_t bound_port(int64_t s) {
  sockaddr_in a;
  // getsockname reads this length as the room available and overwrites it with the size of the
  // address, so it must be set before the call.
  socklen_t n = sizeof a;
  EXPECT_EQ(getsockname((int)s, (sockaddr *)&a, &n), 0);
  return ntohs(a.sin_port);
}

// Gives socket s a receive time-out of two seconds through setsockopt.
void receive_time_out(int64_t s) {
  // Seconds, then microseconds. A receive that gets nothing answers -1 after this time, which
  // makes the checks in the receive loops stop the test.
  timeval tv = {2, 0};
  EXPECT_EQ(icall("setsockopt", {hint(s), hint(SOL_SOCKET), hint(SO_RCVTIMEO),
                                 address(&tv), hint(sizeof tv)}),
            0);
}

// ------------------------------------------------------------ kinds

struct WrongKindCase {
  const char *label;
  const char *name;
  // A function and not a ready list, so the argument values are built while the test runs and not
  // while the static table is initialised.
  std::vector<Value> (*args)();
};

// One argument in each row is of a kind the binding refuses; the hints around it are fillers. What
// is refused depends on the use: send takes its bytes from a post, as the stream test shows, but
// recv has to write into its buffer and answers Z for one.
const WrongKindCase WRONG_KIND_CASES[] = {
    {"socket, first a post", "socket", [] { return std::vector<Value>{post_of("2"), hint(1), hint(0)}; }},
    {"bind, length a real", "bind", [] { return std::vector<Value>{hint(3), hint(0), make_real(16.0)}; }},
    {"send, buffer a real", "send", [] { return std::vector<Value>{hint(3), make_real(1.0), hint(1), hint(0)}; }},
    {"send, buffer an atom I", "send", [] { return std::vector<Value>{hint(3), make_atom_value("I"), hint(1), hint(0)}; }},
    {"recv, buffer a post", "recv", [] { return std::vector<Value>{hint(3), post_of("abc"), hint(3), hint(0)}; }},
    {"sendto, destination a post", "sendto",
     [] { return std::vector<Value>{hint(3), post_of("a"), hint(1), hint(0), post_of("x"), hint(16)}; }},
    {"closesocket of a zits", "closesocket", [] { return std::vector<Value>{zits_of("3")}; }},
    {"getaddrinfo, node a post", "getaddrinfo",
     [] { return std::vector<Value>{post_of("localhost"), hint(0), hint(0), hint(0)}; }},
    {"getnameinfo, flags a post", "getnameinfo",
     [] { return std::vector<Value>{hint(0), hint(0), hint(0), hint(0), hint(0), hint(0), post_of("x")}; }},
    {"inet_pton, text a zits", "inet_pton", [] { return std::vector<Value>{hint(2), zits_of("1"), hint(0)}; }},
    {"htonl of a real", "htonl", [] { return std::vector<Value>{make_real(1.0)}; }},
    {"fd_set, set a post", "fd_set", [] { return std::vector<Value>{hint(3), post_of("x")}; }},
    {"gai_strerror of a post", "gai_strerror", [] { return std::vector<Value>{post_of("1")}; }},
    {"opendir of a real", "opendir", [] { return std::vector<Value>{make_real(0.0)}; }},
    {"readdir of a post", "readdir", [] { return std::vector<Value>{post_of(".")}; }},
    {"closedir of a zits", "closedir", [] { return std::vector<Value>{zits_of(".")}; }},
};

TEST(SocketBindings, WrongKindsAnswerZ) {
  for (const WrongKindCase &c : WRONG_KIND_CASES)
    EXPECT_EQ(text_of(call(c.name, c.args())), "Z") << c.label;
}

// A post is the wrong kind and gives Z. Address 0 is of the right kind but names no list, so there
// is nothing to free and the answer is I.
TEST(SocketBindings, FreeaddrinfoOfATextAnswersZ) {
  EXPECT_EQ(text_of(call("freeaddrinfo", {post_of("x")})), "Z");
  EXPECT_EQ(text_of(call("freeaddrinfo", {hint(0)})), "I");
}

// ------------------------------------------------------------ byte order

struct ByteOrderCase {
  const char *name;
  // Both are 64 bits wide so that an unsigned 32-bit answer stays positive: htonl of -1 is
  // 4294967295, not -1.
  int64_t in, out;
};

const ByteOrderCase BYTE_ORDER_CASES[] = {
    {"htonl", 1, 1LL << 24},
    {"htonl", (127LL << 24) + 1, (1LL << 24) + 127},
    {"htonl", -1, (1LL << 32) - 1},
    {"htonl", (1LL << 32) + 1, 1LL << 24},
    {"htonl", 0x12345678, 0x78563412},
    {"ntohl", 1LL << 24, 1},
    {"ntohl", 0xFFFFFFFFLL, 0xFFFFFFFFLL},
    {"htons", 80, 80 * 256},
    {"htons", (1 << 16) + 1, 256},
    {"htons", -1, 65535},
    {"ntohs", 256, 1},
    {"ntohs", 0x1234, 0x3412},
};

TEST(ByteOrder, SwapsTheLowBitsAndAnswersUnsigned) {
  for (const ByteOrderCase &c : BYTE_ORDER_CASES)
    EXPECT_EQ(icall(c.name, {hint(c.in)}), c.out) << c.name << " " << c.in;
}

// Unlike a real, which htonl answers with Z, the atom K is accepted as the number 0, and 0 is the
// same in both byte orders.
TEST(ByteOrder, KReadsAsZero) {
  EXPECT_EQ(icall("htonl", {make_atom_value("K")}), 0);
}

// ------------------------------------------------------------ descriptor sets

struct FdSetCase {
  const char *label;
  std::vector<uint64_t> before; // slots in use
  uint64_t socket;
  std::vector<uint64_t> after;
};

// The 64 sockets are 100 to 163. They leave out 5, the socket added in the full-set case, so that
// row meets the size limit and not the rule about duplicates.
std::vector<uint64_t> full_set() {
  std::vector<uint64_t> v;
  for (uint64_t i = 0; i < 64; i++) v.push_back(100 + i);
  return v;
}

TEST(DescriptorSet, AddsASocketOnceAndNeverBeyondSixtyFour) {
  // The row with 7 + 2^32 has the same low 32 bits as 7, so a comparison of those bits alone would
  // take it for a duplicate and drop it.
  const FdSetCase cases[] = {
      {"zeroed set", {}, 7, {7}},
      {"another socket", {7}, 9, {7, 9}},
      {"already there", {7, 9}, 9, {7, 9}},
      {"all 64 bits compared", {7}, 7 + (1ULL << 32), {7, 7 + (1ULL << 32)}},
      {"full set", full_set(), 5, full_set()},
  };
  for (const FdSetCase &c : cases) {
    unsigned char set[FD_SET_SIZE];
    // The record is a 32-bit count at byte 0 and 64-bit slots from byte 8, slot i at 8 + 8 * i.
    // The filler stays in the slots not in use, even for the zeroed set, so the binding has to go
    // by the count and not expect empty slots to be zero.
    memset(set, 0xAB, sizeof set);
    uint32_t count = (uint32_t)c.before.size();
    memcpy(set, &count, 4);
    for (size_t i = 0; i < c.before.size(); i++) memcpy(set + 8 + 8 * i, &c.before[i], 8);
    EXPECT_EQ(text_of(call("fd_set", {hint((int64_t)c.socket), address(set)})), "I") << c.label;
    // Stops the test on a wrong count, since the loop below reads as many slots as the expected
    // set has.
    ASSERT_EQ(load<uint32_t>(set, 0), c.after.size()) << c.label;
    for (size_t i = 0; i < c.after.size(); i++)
      EXPECT_EQ(load<uint64_t>(set, 8 + 8 * (int)i), c.after[i]) << c.label << " slot " << i;
    // The slot after the last used one is as it was.
    if (c.after.size() < 64) {
      // Looks at the first byte of the next slot, which is byte 24 when the set holds 7 and 9. A
      // full set has no next slot, hence the condition.
      EXPECT_EQ(set[8 + 8 * c.after.size()], 0xAB) << c.label;
    }
  }
}

TEST(DescriptorSet, DamagedCountStaysInsideTheRecord) {
  std::vector<unsigned char> set(FD_SET_SIZE, 0);
  // Used as a slot index, 1000 would put the new socket at byte 8 + 8 * 1000 = 8008, far outside
  // the record. The call must add nothing and leave the count as it found it.
  uint32_t count = 1000;
  memcpy(set.data(), &count, 4);
  EXPECT_EQ(text_of(call("fd_set", {hint(3), address(set.data())})), "I");
  EXPECT_EQ(load<uint32_t>(set.data(), 0), 1000u);
  EXPECT_EQ(text_of(call("fd_set", {hint(3), hint(0)})), "I"); // no set: nothing
}

// ------------------------------------------------------------ sockets

TEST(SocketBindings, LoopbackStreamRoundTrip) {
  int64_t server = icall("socket", {hint(AF_INET), hint(SOCK_STREAM), hint(0)});
  ASSERT_GE(server, 0);
  sockaddr_in any = loopback(0);
  // The length passes its low 32 bits: 2^32 + 16 is 16.
  ASSERT_EQ(icall("bind", {hint(server), address(&any), hint((1LL << 32) + sizeof any)}), 0);
  ASSERT_EQ(icall("listen", {hint(server), hint(4)}), 0);
  sockaddr_in to = loopback(bound_port(server));

  int64_t client = icall("socket", {hint(AF_INET), hint(SOCK_STREAM), hint(0)});
  ASSERT_GE(client, 0);
  // Returns before accept is called, because the kernel completes the connection and keeps it in
  // the listen queue. Without the listen above it would be refused.
  ASSERT_EQ(icall("connect", {hint(client), address(&to), hint(sizeof to)}), 0);

  sockaddr_in peer;
  // A 32-bit cell that goes both ways: the room in peer before the call, the size of the address
  // after it.
  int32_t peer_length = sizeof peer;
  int64_t conn = icall("accept", {hint(server), address(&peer), address(&peer_length)});
  ASSERT_GE(conn, 0);
  EXPECT_EQ(peer_length, (int32_t)sizeof peer);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  receive_time_out(conn);
  receive_time_out(client);

  // A post sends its bytes, not its length prefix; a zits its text with
  // both brackets.
  EXPECT_EQ(icall("send", {hint(client), post_of("abc"), hint(3), hint(0)}), 3);
  EXPECT_EQ(icall("send", {hint(client), zits_of("de"), hint(4), hint(0)}), 4);
  char buffer[16] = {};
  int64_t got = 0;
  // A stream keeps no message borders, so the 3 and 4 bytes may arrive together or in pieces. Each
  // call asks only for what is left of the 7, and an end of stream or a time-out fails the check
  // and leaves the loop.
  while (got < 7) {
    int64_t n = icall("recv", {hint(conn), address(buffer + got), hint(7 - got), hint(0)});
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buffer, 7), "abc[de]");

  // And back, from a hint address.
  const char *reply = "pong";
  EXPECT_EQ(icall("send", {hint(conn), address(reply), hint(4), hint(0)}), 4);
  char back[8] = {};
  got = 0;
  while (got < 4) {
    int64_t n = icall("recv", {hint(client), address(back + got), hint(4 - got), hint(0)});
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(back, 4), "pong");

  sockaddr_in named;
  int32_t named_length = sizeof named;
  EXPECT_EQ(icall("getpeername", {hint(client), address(&named), address(&named_length)}), 0);
  // The peer of the client is the listening address, since an accepted connection keeps the
  // server's port.
  EXPECT_EQ(ntohs(named.sin_port), bound_port(server));

  // A negative length is refused without a call.
  errno = 0;
  // As an unsigned size, -1 would be 2^64 - 1 bytes for the 8 bytes of back.
  EXPECT_EQ(icall("recv", {hint(conn), address(back), hint(-1), hint(0)}), -1);
  EXPECT_EQ(errno, EFAULT);

  // Closes only the sending half of the client. The server side has already read all 7 bytes, so
  // its next recv finds the end of the stream and answers 0 at once.
  EXPECT_EQ(icall("shutdown", {hint(client), hint(SHUT_WR)}), 0);
  EXPECT_EQ(icall("recv", {hint(conn), address(back), hint(4), hint(0)}), 0); // end of stream
  EXPECT_EQ(icall("closesocket", {hint(conn)}), 0);
  EXPECT_EQ(icall("closesocket", {hint(client)}), 0);
  EXPECT_EQ(icall("closesocket", {hint(server)}), 0);
}

TEST(SocketBindings, SendAfterThePeerClosedFailsWithoutEndingTheProcess) {
  int64_t server = icall("socket", {hint(AF_INET), hint(SOCK_STREAM), hint(0)});
  sockaddr_in any = loopback(0);
  ASSERT_EQ(icall("bind", {hint(server), address(&any), hint(sizeof any)}), 0);
  ASSERT_EQ(icall("listen", {hint(server), hint(1)}), 0);
  sockaddr_in to = loopback(bound_port(server));
  int64_t client = icall("socket", {hint(AF_INET), hint(SOCK_STREAM), hint(0)});
  ASSERT_EQ(icall("connect", {hint(client), address(&to), hint(sizeof to)}), 0);
  // Two zero addresses mean that the peer's address is not wanted.
  int64_t conn = icall("accept", {hint(server), hint(0), hint(0)});
  ASSERT_GE(conn, 0);
  EXPECT_EQ(icall("closesocket", {hint(conn)}), 0);
  int64_t r = 0;
  // The first send may still succeed, because the kernel accepts the byte before it learns that
  // the peer is gone. The peer's reset makes a later send fail, and the loop stops there; by
  // default such a send could also raise SIGPIPE, which would end the process.
  for (int i = 0; i < 100 && r >= 0; i++)
    r = icall("send", {hint(client), post_of("x"), hint(1), hint(0)});
  EXPECT_EQ(r, -1);
  // Which of the two codes appears depends on whether the send meets the reset itself or a
  // connection already marked as broken.
  EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
  EXPECT_EQ(icall("closesocket", {hint(client)}), 0);
  EXPECT_EQ(icall("closesocket", {hint(server)}), 0);
}

TEST(SocketBindings, LoopbackDatagramRoundTrip) {
  int64_t a = icall("socket", {hint(AF_INET), hint(SOCK_DGRAM), hint(0)});
  int64_t b = icall("socket", {hint(AF_INET), hint(SOCK_DGRAM), hint(0)});
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  sockaddr_in any = loopback(0);
  ASSERT_EQ(icall("bind", {hint(a), address(&any), hint(sizeof any)}), 0);
  // The sender is bound too, so that its port is known and can be compared with the source address
  // that recvfrom reports. Both binds can use the same record because port 0 gives each socket its
  // own port.
  ASSERT_EQ(icall("bind", {hint(b), address(&any), hint(sizeof any)}), 0);
  receive_time_out(a);
  sockaddr_in to = loopback(bound_port(a));
  EXPECT_EQ(icall("sendto", {hint(b), post_of("hello"), hint(5), hint(0), address(&to), hint(sizeof to)}), 5);
  char buffer[16] = {};
  sockaddr_in from;
  int32_t from_length = sizeof from;
  // One call is enough here, unlike in the stream test: a datagram arrives whole or not at all.
  EXPECT_EQ(icall("recvfrom", {hint(a), address(buffer), hint(sizeof buffer), hint(0), address(&from),
                               address(&from_length)}),
            5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(from_length, (int32_t)sizeof from);
  EXPECT_EQ(ntohs(from.sin_port), bound_port(b));
  EXPECT_EQ(icall("closesocket", {hint(a)}), 0);
  EXPECT_EQ(icall("closesocket", {hint(b)}), 0);
}

TEST(SocketBindings, ClosesocketTakesTheLowBitsAndOnlySockets) {
  int64_t s = icall("socket", {hint(AF_INET), hint(SOCK_STREAM), hint(0)});
  ASSERT_GE(s, 0);
  // 2^32 + s passes the handle s.
  EXPECT_EQ(icall("closesocket", {hint((1LL << 32) + s)}), 0);
  errno = 0;
  // Nothing may open a descriptor between the two calls, or the number s could be in use again and
  // the second close would hit the newcomer.
  EXPECT_EQ(icall("closesocket", {hint(s)}), -1); // closed already

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  errno = 0;
  // A pipe end is a valid descriptor but not a socket, so the kind has to be tested before
  // anything is closed.
  EXPECT_EQ(icall("closesocket", {hint(fds[0])}), -1);
  EXPECT_EQ(errno, ENOTSOCK);
  // F_GETFD answers the descriptor flags, 0 for a plain pipe end; for a closed descriptor it would
  // be -1.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), 0); // still open
  EXPECT_EQ(icall("send", {hint(fds[1]), post_of("x"), hint(1), hint(0)}), -1);
  EXPECT_EQ(icall("send", {hint(1LL << 40), post_of("x"), hint(1), hint(0)}), -1);
  EXPECT_EQ(icall("listen", {hint(-1), hint(1)}), -1);
  // The pipe ends need the plain close, since closesocket refuses them.
  close(fds[0]);
  close(fds[1]);
}

TEST(SocketBindings, FailedSocketAnswersMinusOne) {
  // No address family has a negative number, so the system call fails, and its -1 comes back as an
  // integer and not as the atom Z.
  EXPECT_EQ(icall("socket", {hint(-77), hint(SOCK_STREAM), hint(0)}), -1);
}

TEST(SocketBindings, GethostnameWritesAName) {
  char name[256] = {};
  EXPECT_EQ(icall("gethostname", {address(name), hint(sizeof name)}), 0);
  EXPECT_GT(strlen(name), 0u);
  // A missing buffer is answered with -1 even though the length claims room for 10 bytes.
  EXPECT_EQ(icall("gethostname", {hint(0), hint(10)}), -1);
}

// ------------------------------------------------------------ address texts and resolution

TEST(Resolution, AddressTextRoundTrip) {
  unsigned char binary[16] = {};
  const char *text = "127.0.0.1";
  EXPECT_EQ(icall("inet_pton", {hint(AF_INET), address(text), address(binary)}), 1);
  EXPECT_EQ(load<uint32_t>(binary, 0), htonl(INADDR_LOOPBACK));
  // The three answers are 1 for a converted address, 0 for a text that is no address, here three
  // parts instead of four, and -1 for no text at all. The failed calls get the same output buffer
  // and must leave it alone, because inet_ntop reads it next.
  EXPECT_EQ(icall("inet_pton", {hint(AF_INET), address("1.2.3"), address(binary)}), 0);
  EXPECT_EQ(icall("inet_pton", {hint(AF_INET), hint(0), address(binary)}), -1);

  char buffer[32] = {};
  EXPECT_EQ(pointer_of(call("inet_ntop", {hint(AF_INET), address(binary), address(buffer), hint(sizeof buffer)})),
            (void *)buffer);
  EXPECT_STREQ(buffer, "127.0.0.1");
  // The text has 9 characters and needs 10 bytes with its end mark, so 4 bytes are too few and the
  // answer is 0 instead of the buffer's address.
  EXPECT_EQ(icall("inet_ntop", {hint(AF_INET), address(binary), address(buffer), hint(4)}), 0);
  EXPECT_EQ(icall("inet_ntop", {hint(AF_INET), address(binary), hint(0), hint(32)}), 0);
}

TEST(Resolution, GetaddrinfoAnswersPublishedRecords) {
  unsigned char hints[ADDRINFO_SIZE];
  memset(hints, 0xEE, sizeof hints); // only the four ints are read
  // Numeric host and service keep the call from asking a name server or a service table, so the
  // result does not depend on the network. The third flag asks for the canonical name checked
  // below.
  int32_t flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_CANONNAME;
  int32_t family = AF_INET, socktype = SOCK_STREAM, protocol = 0;
  memcpy(hints + 0, &flags, 4);
  memcpy(hints + 4, &family, 4);
  memcpy(hints + 8, &socktype, 4);
  memcpy(hints + 12, &protocol, 4);
  // Receives the address of the first record as a 64-bit number; the record's fields are then read
  // by offset with load.
  uint64_t cell = 0;
  ASSERT_EQ(icall("getaddrinfo", {address("127.0.0.1"), address("80"), address(hints), address(&cell)}), 0);
  ASSERT_NE(cell, 0u);
  const unsigned char *r = (const unsigned char *)(uintptr_t)cell;
  EXPECT_EQ(load<int32_t>(r, ADDRINFO_FAMILY), AF_INET);
  EXPECT_EQ(load<int32_t>(r, ADDRINFO_SOCKTYPE), SOCK_STREAM);
  // The length is stored in 64 bits here, wider than the 4-byte socklen_t of the system's own
  // structure.
  EXPECT_EQ(load<uint64_t>(r, ADDRINFO_ADDRLEN), sizeof(sockaddr_in));
  const sockaddr_in *a = (const sockaddr_in *)(uintptr_t)load<uint64_t>(r, ADDRINFO_ADDR);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sin_family, AF_INET);
  EXPECT_EQ(ntohs(a->sin_port), 80);
  EXPECT_EQ(a->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  const char *canon = (const char *)(uintptr_t)load<uint64_t>(r, ADDRINFO_CANONNAME);
  ASSERT_NE(canon, nullptr);
  EXPECT_STREQ(canon, "127.0.0.1");
  // The hints fix both family and socket type, so a numeric address yields a single record and the
  // chain ends here.
  EXPECT_EQ(load<uint64_t>(r, ADDRINFO_NEXT), 0u);

  char host[64] = {}, service[16] = {};
  // The address a belongs to the list, so this has to come before freeaddrinfo.
  EXPECT_EQ(icall("getnameinfo", {address(a), hint(sizeof *a), address(host), hint(sizeof host),
                                  address(service), hint(sizeof service), hint(NI_NUMERICHOST | NI_NUMERICSERV)}),
            0);
  EXPECT_STREQ(host, "127.0.0.1");
  EXPECT_STREQ(service, "80");

  // The list is freed once; a second free and a foreign address are left
  // alone.
  EXPECT_EQ(text_of(call("freeaddrinfo", {hint((int64_t)cell)})), "I");
  // The first free has ended the life of this memory, so the binding must recognise the address by
  // its number and not by reading the record.
  EXPECT_EQ(text_of(call("freeaddrinfo", {hint((int64_t)cell)})), "I");
  EXPECT_EQ(text_of(call("freeaddrinfo", {address(hints)})), "I");
}

TEST(Resolution, FailureCodeAndItsMessage) {
  unsigned char hints[ADDRINFO_SIZE] = {};
  // With this flag a text that is no numeric address fails at once, without a lookup.
  int32_t flags = AI_NUMERICHOST;
  memcpy(hints, &flags, 4);
  uint64_t cell = 0;
  int64_t code = icall("getaddrinfo", {address("not an address"), hint(0), address(hints), address(&cell)});
  EXPECT_NE(code, 0);
  // A failed call leaves the cell at 0, so no list has to be freed.
  EXPECT_EQ(cell, 0u);
  EXPECT_NE(icall("getaddrinfo", {address("127.0.0.1"), hint(0), hint(0), hint(0)}), 0); // no cell

  const uint16_t *m = (const uint16_t *)pointer_of(call("gai_strerror", {hint(code)}));
  ASSERT_NE(m, nullptr);
  // The text is copied out unit by unit before the next call, because m points into a buffer that
  // the second message overwrites. Narrowing each 16-bit unit to a char is enough for these plain
  // messages.
  std::string first;
  for (int i = 0; m[i]; i++) first.push_back((char)m[i]);
  EXPECT_EQ(first, gai_strerror((int)code));
  // The last unit stays 0, so a message holds at most GAI_MESSAGE_UNITS - 1 units and a reader
  // always finds an end.
  EXPECT_EQ(m[GAI_MESSAGE_UNITS - 1], 0);
  // The same buffer every time; the second text replaces the first.
  const uint16_t *m2 = (const uint16_t *)pointer_of(call("gai_strerror", {hint(ENOENT)}));
  EXPECT_EQ(m2, m);
  std::string second;
  for (int i = 0; m2[i]; i++) second.push_back((char)m2[i]);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second.empty());
}

// ------------------------------------------------------------ directory streams

struct TempFolder {
  std::string path;
  TempFolder() {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char t[] = "/tmp/brem-dir-XXXXXX";
    path = mkdtemp(t);
  }
  ~TempFolder() {
    // Removes the folder with its contents, so a test need not delete the files it makes.
    std::string cmd = "rm -rf '" + path + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string at(const char *name) const { return path + "/" + name; }
};

struct Entry {
  // A copy, since every readdir answers the same record and overwrites the name in it.
  std::string name;
  int32_t off, type;
};

TEST(DirectoryStreams, RecordLayoutAndHashChain) {
  // The hash starts at 5381 and takes each byte as hash * 33 + byte, so "a" gives 177573 + 97 =
  // 177670 and the empty name gives the start value itself.
  EXPECT_EQ(dirent_next_hash("a"), 5381 * 33 + 97);
  EXPECT_EQ(dirent_next_hash(""), 5381);
  TempFolder t;
  ASSERT_EQ(mkdir(t.at("sub").c_str(), 0700), 0);
  fclose(fopen(t.at("abc").c_str(), "w"));
  // The target is a regular file in the same folder. The entry must still be reported as a link,
  // which shows that the type is that of the entry and not of its target.
  ASSERT_EQ(symlink("abc", t.at("link").c_str()), 0);

  void *stream = pointer_of(call("opendir", {post_of(t.path.c_str())}));
  ASSERT_NE(stream, nullptr);
  std::vector<Entry> entries;
  // Five entries are expected; the bound ends the loop even if the stream never reports its end.
  for (int i = 0; i < 10; i++) {
    void *d = pointer_of(call("readdir", {address(stream)}));
    if (!d) break;
    EXPECT_EQ(d, stream); // the dirent is the stream's own
    EXPECT_EQ(load<int32_t>(d, DIRENT_INO), 0);
    EXPECT_EQ(load<uint16_t>(d, DIRENT_RECLEN), DIRENT_SIZE);
    const char *name = (const char *)d + DIRENT_NAME;
    EXPECT_EQ(load<uint64_t>(d, DIRENT_NAMLEN), strlen(name));
    entries.push_back({name, load<int32_t>(d, DIRENT_OFF), load<int32_t>(d, DIRENT_TYPE)});
  }
  // Checked before the map is filled, because a map would hide a name that came twice, and before
  // back() is used, which needs an entry.
  ASSERT_EQ(entries.size(), 5u);
  std::map<std::string, int32_t> types;
  // The order of directory entries is not fixed, so types are looked up by name; the chain below
  // uses the order in which they came.
  for (const Entry &e : entries) types[e.name] = e.type;
  const std::map<std::string, int32_t> expected = {
      {".", DIRENT_TYPE_DIRECTORY}, {"..", DIRENT_TYPE_DIRECTORY}, {"abc", DIRENT_TYPE_REGULAR},
      {"link", DIRENT_TYPE_LINK},   {"sub", DIRENT_TYPE_DIRECTORY},
  };
  EXPECT_EQ(types, expected);
  // The offset field holds the hash of the name that follows: if abc comes after ".", the record
  // of "." carries the hash of abc. A stream must therefore know the next entry before it hands
  // out the current one.
  for (size_t i = 0; i + 1 < entries.size(); i++)
    EXPECT_EQ(entries[i].off, dirent_next_hash(entries[i + 1].name.c_str())) << entries[i].name;
  EXPECT_EQ(entries.back().off, DIRENT_OFF_LAST);
  // The end stays the end.
  EXPECT_EQ(icall("readdir", {address(stream)}), 0);
  EXPECT_EQ(icall("readdir", {address(stream)}), 0);
  EXPECT_EQ(icall("closedir", {address(stream)}), 0);
}

TEST(DirectoryStreams, CharacterDeviceEntry) {
  void *stream = pointer_of(call("opendir", {address("/dev")}));
  ASSERT_NE(stream, nullptr);
  // Stays -1 if no entry named null turns up, which fails the check after the loop.
  int32_t type = -1;
  for (void *d; (d = pointer_of(call("readdir", {address(stream)})));)
    if (std::string((const char *)d + DIRENT_NAME) == "null") type = load<int32_t>(d, DIRENT_TYPE);
  EXPECT_EQ(type, DIRENT_TYPE_DEVICE);
  EXPECT_EQ(icall("closedir", {address(stream)}), 0);
}

struct OpenFailureCase {
  const char *label;
  // Takes the folder as an argument because its path is known only once the test has made it.
  Value (*path)(const TempFolder &);
  int error;
};

TEST(DirectoryStreams, OpenFailuresSetErrno) {
  // Static, so that the lambdas can use them without a capture and still convert to plain function
  // pointers. The strings also outlive the lambda that fills them.
  static std::string file_path, missing_path, long_path;
  const OpenFailureCase cases[] = {
      {"missing", [](const TempFolder &t) { return post_of((missing_path = t.at("nope")).c_str()); }, ENOENT},
      {"a file", [](const TempFolder &t) { return post_of((file_path = t.at("f")).c_str()); }, ENOTDIR},
      {"empty post", [](const TempFolder &) { return post_of(""); }, ENOENT},
      {"address 0", [](const TempFolder &) { return hint(0); }, ENOENT},
      {"over 260 bytes", [](const TempFolder &) { return post_of((long_path = std::string(300, 'x')).c_str()); },
       ENAMETOOLONG},
  };
  TempFolder t;
  // The file has to exist before the rows run: opening it as a directory then gives ENOTDIR, where
  // a missing path would give ENOENT.
  fclose(fopen(t.at("f").c_str(), "w"));
  for (const OpenFailureCase &c : cases) {
    // Successive rows can expect the same code, so without the reset an ENOENT left by one row
    // could pass for the next.
    errno = 0;
    EXPECT_EQ(icall("opendir", {c.path(t)}), 0) << c.label;
    EXPECT_EQ(errno, c.error) << c.label;
  }
}

TEST(DirectoryStreams, StreamsThatAreNotLiveAreRefused) {
  TempFolder t;
  void *stream = pointer_of(call("opendir", {post_of(t.path.c_str())}));
  ASSERT_NE(stream, nullptr);
  // From here on the stream's address is used only as a number. No other stream may be opened
  // before the loop, since it could get the same address and make the closed case live again.
  EXPECT_EQ(icall("closedir", {address(stream)}), 0);
  struct Case {
    const char *label;
    int64_t a;
  };
  // Readable memory with room for a whole record, so reading through the address would not crash.
  // The refusal has to come from knowing which streams are live.
  std::vector<unsigned char> foreign(DIRENT_SIZE + 16, 0);
  const Case cases[] = {
      {"null", 0},
      {"closed", (int64_t)(uintptr_t)stream},
      {"foreign block", (int64_t)(uintptr_t)foreign.data()},
      {"odd integer", 12345},
  };
  for (const Case &c : cases) {
    errno = 0;
    EXPECT_EQ(icall("readdir", {hint(c.a)}), 0) << c.label;
    // readdir answers 0 both at the end of a stream and for a refused one; errno is what tells
    // them apart.
    EXPECT_EQ(errno, EBADF) << c.label;
    errno = 0;
    EXPECT_EQ(icall("closedir", {hint(c.a)}), -1) << c.label;
    EXPECT_EQ(errno, EBADF) << c.label;
  }
}

} // namespace
