// run_phases.h - the phases of one run after the program file has been read:
// set-up and prelude, definition, checks and the run, clean-up.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/report.h"

// Exit status of every reported error (the most negative 8-bit status: a
// 32-bit 0x80000000 would reach the parent as 0, that is, as success).
constexpr int STATUS_FAILURE = 128;

// Writes "\e[m" and the banner of a copy of the report to the error stream.
void show_report(const ErrorReport &report);

// Defines and runs the program text (consumed); args is the address of
// the argument-vector slot after the program file's name. Returns the
// process exit status.
int run_program_text(ByteString text, char **args);
