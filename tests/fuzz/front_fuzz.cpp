// front_fuzz.cpp - libFuzzer target over the front end: validation,
// normalisation, splitting, parsing and program definition of arbitrary
// bytes. Nothing may crash, assert or leak.
#include <cstddef>
#include <cstdint>

#include "language/define.h"
#include "language/parse.h"
#include "language/prelude.h"
#include "language/source.h"
#include "runtime/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ByteString text = make_bytes_from(data, (int64_t)size);

  ErrorReport report = make_error_report();
  int64_t position = 0;
  if (check_brackets(share_bytes(text), report, &position)) {
    // The pieces the definer would parse, parsed on their own.
    ByteString normal = normalize_source(share_bytes(text));
    PositionList commas = find_top_level(normal, ",");
    while (!position_list_empty(commas)) {
      ByteString piece = pop_tail_segment(commas, normal);
      release_value(parse_expression(piece));
    }
    free_position_list(commas);
    release_value(parse_expression(normal));
  }
  destroy_error_report(report);

  load_prelude();
  ErrorReport defined = make_error_report();
  define_program(defined, text);
  destroy_error_report(defined);
  return 0;
}
