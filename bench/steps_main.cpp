// steps_main.cpp - brem with a report of the machine's work: the same
// process entry, then "steps N" on the error stream when it returns.
#include <cstdio>

#include "language/machine.h"

int brem_main(int argc, char **argv);

int main(int argc, char **argv) {
  int status = brem_main(argc, argv);
  fprintf(stderr, "steps %llu\n", (unsigned long long)machine_steps);
  return status;
}
