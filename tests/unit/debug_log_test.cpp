// debug_log_test.cpp - how the debug log's line reaches its file: only a
// regular file is written, a FIFO never blocks the caller, a symlink is
// not followed, a new file gets mode 0644, the file only grows, and the
// log's own failures leave errno alone. Each test works on paths in a
// folder of its own, never on the shared log.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/byte_string.h"
#include "runtime/debug_log.h"

namespace {

struct DebugLog : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char t[] = "/tmp/brem-log-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }
  std::string path(const char *name) const { return dir + "/" + name; }
};

std::string contents(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void append(const std::string &p, const char *line) { append_log_line(p.c_str(), make_bytes(line)); }

TEST_F(DebugLog, NewFileGetsModeAndLinesAppend) {
  mode_t old = umask(022);
  std::string p = path("log");
  append(p, "jjaa01\n");
  append(p, "jjaa10\n");
  umask(old);
  struct stat st;
  ASSERT_EQ(lstat(p.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(contents(p), "jjaa01\njjaa10\n");

  // An existing file is never truncated.
  std::ofstream(path("old"), std::ios::binary) << "kept\n";
  append(path("old"), "jjaa00\n");
  EXPECT_EQ(contents(path("old")), "kept\njjaa00\n");
}

// A FIFO without a reader would block a plain open for writing forever;
// the caller must go on at once.
TEST_F(DebugLog, FifoWithoutReaderDoesNotBlock) {
  std::string p = path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
  EXPECT_EXIT(
      {
        alarm(10);
        append(p, "jjaa01\n");
        _exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

// With a reader the FIFO would open; it still is no regular file.
TEST_F(DebugLog, FifoWithReaderGetsNothing) {
  std::string p = path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
  int reader = open(p.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  append(p, "jjaa01\n");
  char buf[16];
  errno = 0;
  ssize_t got = read(reader, buf, sizeof buf);
  EXPECT_LE(got, 0) << std::string(buf, got > 0 ? (size_t)got : 0);
  close(reader);
}

// A symlink at the path is not followed: its target stays as it was.
TEST_F(DebugLog, SymlinkIsNotFollowed) {
  std::string target = path("target");
  std::ofstream(target, std::ios::binary) << "mine\n";
  std::string p = path("link");
  ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
  append(p, "jjaa01\n");
  EXPECT_EQ(contents(target), "mine\n");
}

// A folder at the path, or no folder to hold it: nothing happens, and the
// failure does not show in errno.
TEST_F(DebugLog, FailuresAreIgnoredAndLeaveErrno) {
  std::string p = path("folder");
  ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
  const std::string cases[] = {p, path("missing/log"), path("link")};
  ASSERT_EQ(symlink("/nonexistent", path("link").c_str()), 0);
  for (const std::string &c : cases) {
    errno = EDOM;
    append(c, "jjaa11\n");
    EXPECT_EQ(errno, EDOM) << c;
  }
}

TEST(DebugLogDeathTest, LineMustEndInNewline) {
  EXPECT_DEATH(append_log_line("/dev/null", make_bytes("jjaa")), "ASSERTION FAILED:.*debug_log.cpp");
}

} // namespace
