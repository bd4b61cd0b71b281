// exit_check.h - output that never arrived must not end as a success.
//
// Programs write through the C streams, which buffer; the C runtime
// flushes them at exit and ignores a failure there. The check installed
// here runs at process exit after every other exit-time function, flushes
// every writable stream still open (standard output first, then the
// program's streams by descriptor, standard error last) and looks at its
// error indicator, which records a write that failed earlier in the run.
// At the first stream that failed it writes one line on descriptor 2,
//   "Could not write standard output: <reason>.\n"
// (or "standard error", or "the stream on descriptor N"; the reason is
// left out when it is not known), and the process ends with status 128
// at once. No line is written when the stream's reader has gone (EPIPE, or
// a pipe or socket that no one reads any more): a pipeline stage that
// stops reading early is normal, but the status is still 128.
#pragma once

// Registers the check with the process's exit list; call it before any
// other exit-time function is registered, so that it runs last.
void install_exit_stream_check();
