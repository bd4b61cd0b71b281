// interrupt.cpp - SIGINT: "\n", shut, the after banner, status 1.
#include "language/interrupt.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "bindings/context.h"
#include "bindings/timeproc.h"
#include "language/machine.h"
#include "language/run_main.h"
#include "language/tables.h"
#include "runtime/out_stream.h"

namespace {

volatile sig_atomic_t shut_running = 0;

extern "C" void on_sigint_signal(int) {
  // A second interrupt while shut runs ends the process at once.
  if (shut_running) _exit(1);
  interrupt_pending = 1;
}

void write_after_banner() {
  write_cstring(stderr_stream, "                        /\\\n");
  write_cstring(stderr_stream, "\\/\\oh [after]     /\\   /  \\\n");
  write_cstring(stderr_stream, "/\\uck_________/\\_/  \\_/    \\_\n");
  write_cstring(stderr_stream,
                " <say> The shut function did not return I after SIGHUP.\n");
}

// The handler's work, run between two machine steps.
[[noreturn]] void on_sigint() {
  interrupt_pending = 0;
  write_cstring(stderr_stream, "\n");
  if (run_phase == PHASE_RUNNING) {
    NameValueEntry *e = name_map_find_cstring(definition_table(), "shut");
    if (e) {
      shut_running = 1;
      // shut runs as on a thread of its own: its own random generator,
      // errno, strtok position and buffers (never left: the process ends).
      enter_fresh_binding_context();
      Value r = nullptr;
      evaluate(&r, copy_value(e->second));
      // An application has no first byte and never passes.
      if (first_char(r) != 'I') write_after_banner();
    }
  }
  exit(1);
}

} // namespace

void act_on_interrupt() {
  if (interrupt_pending && !shut_running) on_sigint();
}

void install_interrupt_handler() {
  interrupt_action = act_on_interrupt;
  interrupt_after_raise = act_on_interrupt;
  struct sigaction sa = {};
  sa.sa_handler = on_sigint_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}
