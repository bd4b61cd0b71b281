// brem.cpp - the process entry: command line, program file, definition,
// run and exit status.
//
// The interpreter runs on a thread of its own with a large reserved stack
// (1 GiB, committed only as it is touched). The walks over a program's text
// and terms never recurse natively, but an evaluation can start another one
// inside it: load and road evaluate the text they compile, a dying todo
// pair evaluates its finaliser, and such a program may nest them as deep as
// it likes. The thread records its stack's bounds first, and each
// evaluation checks the room left against them (runtime/stack_guard.h), so
// nesting too deep ends as running out of memory does. main waits for that thread and returns its status, so the
// exit-time destruction of the global tables follows as for any return
// from main.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "bindings/exit_check.h"
#include "bindings/host_layer.h"
#include "language/run_phases.h"
#include "language/source.h"
#include "runtime/message_text.h"
#include "runtime/out_of_memory.h"
#include "runtime/out_stream.h"
#include "runtime/report.h"
#include "runtime/stack_guard.h"

namespace {

constexpr int STATUS_USAGE = 1;

struct EntryArgs {
  int argc;
  char **argv;
  int status;
};

void write_usage_banner() {
  write_cstring(stderr_stream, "                        /\\\n");
  write_cstring(stderr_stream, "\\/\\oh [usage]     /\\   /  \\\n");
  write_cstring(stderr_stream, "/\\uck_________/\\_/  \\_/    \\_\n");
  write_cstring(stderr_stream, " <say> brem file args...\n");
}

// The program-file error box, split over both streams.
void write_file_error_box(const char *name) {
  write_cstring(stdout_stream, "Error.\n");
  write_cstring(stderr_stream, " Type: Start\n");
  write_cstring(stderr_stream, " Name: \"");
  write_bytes(stderr_stream, escape_bytes(make_bytes(name)));
  write_cstring(stderr_stream, "\"\n");
  write_cstring(stderr_stream, "Could not read program file.\n");
  write_cstring(stderr_stream, "\\/\n");
}

int entry(int argc, char **argv) {
  // The socket layer's start-up (it cannot fail on this host).
  int started = host_socket_startup();
  if (started != 0) {
    printf("WSAStartup failed: %d\n", started);
    fflush(stdout);
    return -1;
  }
  brem_assert(argc >= 1);
  if (argc == 1) {
    write_usage_banner();
    return STATUS_USAGE;
  }
  const char *name = argv[1];

  // The file is opened once; the text is read from this very stream, so a
  // file that cannot be read (a directory, an I/O error) is reported here
  // and never runs truncated.
  FILE *file = fopen(name, "r");
  bool failed = file == nullptr;
  ByteString text = nullptr;
  if (file) {
    text = read_source_stream(file, &failed);
    if (fclose(file) != 0) failed = true;
  }
  if (failed) {
    if (text) release_bytes(text);
    write_file_error_box(name);
    return STATUS_FAILURE;
  }

  int status = run_program_text(text, &argv[2]);
  return status;
}

void *entry_thread(void *p) {
  EntryArgs *a = (EntryArgs *)p;
  record_native_stack_bounds();
  a->status = entry(a->argc, a->argv);
  return nullptr;
}

// A standard descriptor that is closed at start-up would be taken by the
// next file opened, and what is meant for the standard stream would go
// into that file. Whoever closed it asked for nothing to be read or kept
// there: each closed one of 0, 1 and 2 is opened on /dev/null (in turn,
// so the lowest free descriptor is the one being filled).
void reopen_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      (void)dup2(got, fd);
      (void)close(got);
    }
  }
  errno = 0;
}

} // namespace

int brem_main(int argc, char **argv) {
  // Before anything else is opened.
  reopen_closed_standard_descriptors();
  // First on the exit list, so that it runs after every other exit-time
  // function (the tables' destruction may still write).
  install_exit_stream_check();
  install_out_of_memory_handler();
  // A closed pipe shows up as a failed write, not as a silent death.
  signal(SIGPIPE, SIG_IGN);

  EntryArgs args{argc, argv, 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t(1) << 30);
  pthread_t thread;
  if (pthread_create(&thread, &attr, entry_thread, &args) != 0) {
    // No room for the big stack: run on the main thread instead.
    entry_thread(&args);
  } else {
    // Interrupts go to the interpreter's thread, so that a blocking read
    // there is interrupted and the machine sees the interrupt at once.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  return args.status;
}

// The sanitized build: a block the allocator cannot give comes back as null,
// as from the C runtime, so that it takes the interpreter's own
// out-of-memory end instead of the tool's report.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BREM_ADDRESS_SANITIZER 1
#endif
#ifdef BREM_ADDRESS_SANITIZER
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

#ifndef BREM_NO_MAIN
int main(int argc, char **argv) { return brem_main(argc, argv); }
#endif
