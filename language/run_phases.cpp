// run_phases.cpp - the phases of one run: prelude and definition, checks and
// the run, the result and the clean-up.
#include "language/run_phases.h"

#include "kinds/hint.h"
#include "language/define.h"
#include "language/interrupt.h"
#include "language/prelude.h"
#include "language/run_main.h"
#include "runtime/out_stream.h"

void show_report(const ErrorReport &report) {
  write_cstring(stderr_stream, "\x1b[m");
  write_bytes(stderr_stream, build_error_banner(copy_error_report(report)));
}

int run_program_text(ByteString text, char **args) {
  load_prelude();
  ErrorReport report = make_error_report();
  define_program(report, text);
  act_on_interrupt();
  if (!report_is_check(report)) {
    show_report(report);
    destroy_error_report(report);
    return STATUS_FAILURE;
  }

  // From here on an interrupt is noted and acted on between phases and
  // machine steps; until the checks are done it just ends the process.
  install_interrupt_handler();
  run_program(report, args);
  act_on_interrupt();
  if (!report_is_check(report)) {
    show_report(report);
    destroy_error_report(report);
    return STATUS_FAILURE;
  }
  destroy_error_report(report);

  Value result = fetch_main_result();
  clear_definitions();
  // Only now, with every finaliser run, is the result read.
  int64_t n = read_hint(result);
  return (int)(uint32_t)n;
}
