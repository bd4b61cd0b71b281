// debug_log_usable.h - whether the tests that read back the debug log can use it.
//
// The log is one fixed file shared by every user of the machine. When it
// belongs to another user (a sticky /tmp then refuses to open it for
// writing, root included) or cannot be written, the interpreter leaves it
// alone by design, and a test that reads back its own line has nothing to
// read: such a test skips with the reason instead of failing.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Empty when this process can append to the debug log; otherwise why not.
inline std::string debug_log_unusable() {
  const char *path = "/tmp/both.bug";
  struct stat st;
  if (lstat(path, &st) != 0) {
    if (access("/tmp", W_OK | X_OK) != 0) return "/tmp is not writable, so /tmp/both.bug cannot be made";
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "/tmp/both.bug is not a plain file";
  if (st.st_uid != geteuid())
    return "/tmp/both.bug belongs to another user (uid " + std::to_string((long)st.st_uid) + ")";
  if (access(path, W_OK) != 0) return "/tmp/both.bug cannot be written";
  return "";
}

// Skips the current test, with the reason, when the debug log is unusable.
#define SKIP_UNLESS_DEBUG_LOG_USABLE()                                                   \
  do {                                                                                   \
    std::string why_ = debug_log_unusable();                                             \
    if (!why_.empty()) GTEST_SKIP() << "debug log unusable: " << why_;                   \
  } while (0)
