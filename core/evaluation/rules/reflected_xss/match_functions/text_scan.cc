#include "core/evaluation/rules/reflected_xss/match_functions/text_scan.h"

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace sorvane::evaluation::rules::reflected_xss::match_functions {

std::size_t TextScan::find_shared(Needle needle, std::size_t from) {
  return memos().needles[static_cast<std::size_t>(needle)].find(
      from, [&](std::size_t pos) { return find_direct(needle, pos); });
}

std::size_t TextScan::whitespace_run_start(std::size_t end) {
  // A short run is walked directly; a longer one is remembered, for the many hits whose
  // pieces may end at it.
  constexpr int kDirectSteps = 8;
  std::size_t pos = end;
  for (int steps = 0; pos > 0; ++steps) {
    if (steps == kDirectSteps && shared_) {
      auto [it, added] = memos().whitespace_runs.try_emplace(end, end);
      if (added) {
        while (pos > 0) {
          std::size_t prev = pos;
          if (!text::is_white_space(text::decode_before(text_, prev))) break;
          pos = prev;
        }
        it->second = pos;
      }
      return it->second;
    }
    std::size_t prev = pos;
    if (!text::is_white_space(text::decode_before(text_, prev))) break;
    pos = prev;
  }
  return pos;
}

}  // namespace sorvane::evaluation::rules::reflected_xss::match_functions
