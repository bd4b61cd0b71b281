// entry.cpp - the phases of one run: definition, checks, run and result.
#include "language/entry.h"

#include "language/source.h"

void show_report(const ErrorReport &report) {
  write_cstring(stderr_stream, "\x1b[m");
  write_bytes(stderr_stream, build_error_banner(copy_error_report(report)));
}

int run_program_text(ByteString text, char **args) {
  (void)args;
  ErrorReport report = make_error_report();
  int64_t position = 0;
  // Definition starts with the validation of brackets and commas on the
  // raw text; parsing, checking and the run follow it here.
  bool valid = check_brackets(text, report, &position);
  int status = 0;
  if (!valid) {
    show_report(report);
    status = STATUS_FAILURE;
  }
  destroy_error_report(report);
  return status;
}
