// entry.cpp - the phases of one run: prelude and definition, checks and
// the run, the result and the clean-up.
#include "language/entry.h"

#include "language/define.h"
#include "language/prelude.h"

void show_report(const ErrorReport &report) {
  write_cstring(stderr_stream, "\x1b[m");
  write_bytes(stderr_stream, build_error_banner(copy_error_report(report)));
}

int run_program_text(ByteString text, char **args) {
  (void)args;
  load_prelude();
  ErrorReport report = make_error_report();
  define_program(report, text);
  int status = 0;
  if (!report_is_check(report)) {
    show_report(report);
    status = STATUS_FAILURE;
  }
  // The checks and the run of a defined program follow here.
  destroy_error_report(report);
  return status;
}
