/*
 * Compiles tables of pattern rows into regexes and finds which rows match a text, either one row
 * at a time or through a Gate built once by compile_gate from the same compiled rows. The gate
 * stores its per-row facts as 64-bit masks, with row i as bit i: length, context and
 * required-character filters (RowFilters), which rows are anchor-free, a literal search with the
 * rows each literal admits, and a combined RegexSet. Each gated entry point first checks that the
 * gate's row count and set size equal the pattern count, and falls back to the plain per-row path
 * otherwise. Matches are appended to the caller's vector, lowest row first.
 */
#include "core/evaluation/match_engine/matches.h"

#include <algorithm>
#include <bit>
#include <string>

#include "core/fatal_error.h"
#include "core/log/log.h"
#include "core/text/required_literals.h"

namespace sorvane::evaluation::match_engine {
namespace {

// A missing list excludes nothing. A nonzero context is excluded only by an equal entry, while
// context 0 is excluded by an entry of 0 or of 4.
bool context_excluded(const ContextList& excluded, std::uint8_t context) {
  if (!excluded) return false;
  for (std::uint8_t entry : *excluded) {
    if (context != 0 ? entry == context : (entry == 0 || entry == 4)) return true;
  }
  return false;
}

}  // namespace

// Stops at the first row whose expression fails to compile and reports that row's id with the
// compiler's message. Otherwise it returns one Pattern per row, in table order.
Expected<std::vector<Pattern>, CompileError> convert_proto_regexes(
    std::span<const ProtoPattern> table) {
  std::vector<Pattern> patterns;
  patterns.reserve(table.size());
  for (const ProtoPattern& row : table) {
    auto regex = text::Regex::try_compile(row.regex);
    if (!regex) return Unexpected{CompileError{row.id, std::move(regex).error()}};
    patterns.push_back(Pattern{row.id, std::move(*regex), row.required_all, row.required_any,
                               row.min_len, row.excluded_contexts, row.level});
  }
  return patterns;
}

std::vector<Pattern> compile_table_or_panic(std::span<const ProtoPattern> table) {
  auto result = convert_proto_regexes(table);
  if (!result) {
    panic_formatted("pattern " + std::string(result.error().id) +
                    " does not compile: " + result.error().message);
  }
  return std::move(result).value();
}

// Characters are packed into two 64-bit words: 0–63 go in lo, 64–127 go in hi at bit c & 63. A
// required-all character of 128 or above makes the row impossible (all_never), while such
// required-any characters are dropped. has_any is set even when the any list is empty, so the
// filter is left with no way to pass.
CharFilter char_filter(const CharList& required_all, const CharList& required_any) {
  CharFilter f;
  auto add = [](std::uint64_t& lo, std::uint64_t& hi, char32_t c) {
    (c < 64 ? lo : hi) |= std::uint64_t{1} << (c & 63);
  };
  if (required_all) {
    for (char32_t c : *required_all) {
      if (c >= 128) f.all_never = true;
      else add(f.all_lo, f.all_hi, c);
    }
  }
  if (required_any) {
    f.has_any = true;
    for (char32_t c : *required_any) {
      if (c < 128) add(f.any_lo, f.any_hi, c);
    }
  }
  return f;
}

namespace {

// Bits 0 to n - 1 (n at most 64).
std::uint64_t first_rows(std::size_t n) {
  // n == 0 is answered separately, so the mask is empty instead of all ones shifted by
  // kMaxGateRows.
  return n == 0 ? 0 : ~std::uint64_t{0} >> (kMaxGateRows - n);
}

// A row's context and character pre-filters.
bool passes_char_filters(const Pattern& p, std::uint8_t context,
                         const rules::InputTraits& traits) {
  // A present but empty required_any list fails here, because none_of over nothing is true.
  if (context_excluded(p.excluded_contexts, context)) return false;
  if (p.required_all &&
      !std::all_of(p.required_all->begin(), p.required_all->end(),
                   [&](char32_t c) { return traits.has_char(c); })) {
    return false;
  }
  if (p.required_any &&
      std::none_of(p.required_any->begin(), p.required_any->end(),
                   [&](char32_t c) { return traits.has_char(c); })) {
    return false;
  }
  return true;
}

// A row's pre-filters: minimum length, then context and characters.
bool passes_prefilters(const Pattern& p, std::string_view text, std::uint8_t context,
                       const rules::InputTraits& traits) {
  // The length check runs first because it is the cheapest. A text one byte shorter than min_len
  // is rejected without looking at its characters.
  return text.size() >= p.min_len && passes_char_filters(p, context, traits);
}

// Whether the expression's source holds no anchor and no word boundary: no "^" or "$"
// outside a bracket expression, and no \b, \B, \A or \z anywhere.
bool is_anchor_free(std::string_view source) {
  // Escapes are checked before the class state, so \b or \A inside brackets still counts as an
  // anchor, and a trailing lone backslash answers false. For example, in "[^]a]$" the '^' and the
  // first ']' are skipped as class syntax, the class closes at the second ']', and the '$' then
  // answers false.
  bool in_class = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\\') {
      if (++i >= source.size()) return false;
      const char e = source[i];
      if (e == 'b' || e == 'B' || e == 'A' || e == 'z') return false;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      continue;
    }
    if (c == '^' || c == '$') return false;
    if (c == '[') {
      in_class = true;
      // A "^" right behind negates; a "]" first in the class is a member.
      if (i + 1 < source.size() && source[i + 1] == '^') ++i;
      if (i + 1 < source.size() && source[i + 1] == ']') ++i;
    }
  }
  return true;
}

CharFilter char_filter(const Pattern& p) {
  return match_engine::char_filter(p.required_all, p.required_any);
}

}  // namespace

// Scans every row in order, without a gate, and runs each expression only after its pre-filters
// pass.
void get_matches(std::span<const Pattern> patterns, std::string_view text, std::uint8_t context,
                 const rules::InputTraits& traits, std::vector<rules::PatternMatch>& found) {
  for (const Pattern& p : patterns) {
    if (!passes_prefilters(p, text, context, traits)) continue;
    if (p.regex->is_match(text)) found.push_back({p.id, p.level});
  }
}

// Trusts `matching` as the rows whose expressions already matched, so only pre-filters are
// rechecked and no regex runs. For example, matching = 0b1010 visits row 1 and then row 3, and
// bits at or above the pattern count are dropped.
void matches_of_rows(std::span<const Pattern> patterns, std::string_view text,
                     std::uint8_t context, const rules::InputTraits& traits,
                     std::uint64_t matching, std::vector<rules::PatternMatch>& found) {
  // Only the rows of `matching` are visited, lowest first.
  for (std::uint64_t left = matching & first_rows(std::min(patterns.size(), kMaxGateRows));
       left != 0; left &= left - 1) {
    const Pattern& p = patterns[static_cast<std::size_t>(std::countr_zero(left))];
    if (passes_prefilters(p, text, context, traits)) found.push_back({p.id, p.level});
  }
}

void matches_of_rows(std::span<const Pattern> patterns, const Gate& gate, std::string_view text,
                     std::uint8_t context, const rules::InputTraits& traits,
                     std::uint64_t matching, std::vector<rules::PatternMatch>& found) {
  // Gives the same answer as the overload above, but takes the pre-filters from the gate's masks.
  // Those masks are valid only when they describe exactly these rows.
  if (gate.row_count != patterns.size()) {
    return matches_of_rows(patterns, text, context, traits, matching, found);
  }
  for (std::uint64_t left =
           rows_passing_prefilters(patterns, gate, text.size(), context, traits, matching);
       left != 0; left &= left - 1) {
    const Pattern& p = patterns[static_cast<std::size_t>(std::countr_zero(left))];
    found.push_back({p.id, p.level});
  }
}

void get_matches(std::span<const Pattern> patterns, std::string_view text, std::uint8_t context,
                 const rules::InputTraits& traits, const Gate& gate,
                 std::vector<rules::PatternMatch>& found, GateOptions options) {
  // Without a set, or with a set or filter masks built for a different row count, the row-by-row
  // path gives the answer.
  if (!gate.set || gate.set->size() != patterns.size() || gate.row_count != patterns.size()) {
    return get_matches(patterns, text, context, traits, found);
  }
  std::uint64_t candidates = gate.filters.passing(text.size(), context, traits,
                                                  first_rows(gate.row_count) & options.rows);
  if (candidates == 0) return;
  // A literal search runs first on short texts. On medium texts, or when use_literals is set, it
  // runs only if more than one row is a candidate, and it is skipped when no candidate has
  // literals.
  const bool search_first = text.size() <= kShortText ||
                            ((text.size() <= kLiteralText || options.use_literals) &&
                             !at_most_one(candidates));
  const bool searched = search_first && (candidates & gate.literal_rows) != 0;
  if (searched) {
    candidates = admitted_by_literals(gate, text, candidates);
    if (candidates == 0) return;
  }
  // One candidate's own expression is the cheaper pass, and so are two that a literal
  // admitted (such a text mostly matches). Otherwise a first pass of the set tells whether
  // any expression matches (most texts: none), spared after the literals; a pass that tells
  // which ones does so as the rows' own expressions would, so those candidates are the
  // matches. An undecided pass leaves the candidates to their own expressions.
  if (!(searched ? at_most_two(candidates) : at_most_one(candidates))) {
    // std::nullopt means the set could not decide, which leads to the per-row loop below. A
    // matching_rows answer of std::nullopt leads there too.
    const std::optional<bool> any = searched ? true : gate.set->any_match(text);
    if (any == false) return;
    if (any == true) {
      if (const auto matched = gate.set->matching_rows(text)) {
        for (candidates &= *matched; candidates != 0; candidates &= candidates - 1) {
          const Pattern& p = patterns[static_cast<std::size_t>(std::countr_zero(candidates))];
          found.push_back({p.id, p.level});
        }
        return;
      }
    }
  }

  for (; candidates != 0; candidates &= candidates - 1) {
    const Pattern& p = patterns[static_cast<std::size_t>(std::countr_zero(candidates))];
    if (p.regex->is_match(text)) found.push_back({p.id, p.level});
  }
}

// Zero rows, or more than a gate can hold, answer false. Otherwise every bit up to row_count must
// be set in anchor_free.
bool every_row_anchor_free(const Gate& gate, std::size_t row_count) {
  if (row_count == 0 || row_count > kMaxGateRows) return false;
  return gate.anchor_free == first_rows(row_count);
}

// For each length from min(min_len, kLengths) up to kLengths, collects the characters of which a
// text of that length must hold at least one for some row to pass. The kLengths entry stands for
// every longer text, and contexts are ignored. A row that can never pass adds nothing, and a row
// without character requirements sets always.
PrefilterNeeds prefilter_needs(std::span<const Pattern> patterns) {
  PrefilterNeeds needs;
  for (const Pattern& p : patterns) {
    const CharFilter f = char_filter(p);
    // A row passes only with one of its "any" characters, or with all of its "all" ones
    // (so with any one of them); a character beyond ASCII is never present.
    PrefilterNeeds::Need row;
    if (f.all_never || (f.has_any && f.any_lo == 0 && f.any_hi == 0)) continue;
    if (f.has_any) {
      row.lo = f.any_lo;
      row.hi = f.any_hi;
    } else if (f.all_lo != 0 || f.all_hi != 0) {
      row.lo = f.all_lo;
      row.hi = f.all_hi;
    } else {
      row.always = true;
    }
    for (std::size_t n = std::min(p.min_len, PrefilterNeeds::kLengths);
         n <= PrefilterNeeds::kLengths; ++n) {
      PrefilterNeeds::Need& need = needs.by_length[n];
      need.lo |= row.lo;
      need.hi |= row.hi;
      need.always = need.always || row.always;
    }
  }
  return needs;
}

std::uint64_t rows_passing_prefilters(std::span<const Pattern> patterns, const Gate& gate,
                                      std::size_t size, std::uint8_t context,
                                      const rules::InputTraits& traits, std::uint64_t rows) {
  // Caps the rows at the smallest of the pattern count, the gate's row count and kMaxGateRows, so
  // no bit can name a row the filters lack.
  const std::size_t count = std::min({patterns.size(), gate.row_count, kMaxGateRows});
  return gate.filters.passing(size, context, traits, rows & first_rows(count));
}

namespace {

void add_char(rules::CharMask& mask, unsigned c) {
  (c < 64 ? mask.lo : mask.hi) |= std::uint64_t{1} << (c & 63);
}

// The union of `table`'s entries at the characters of `chars` (bits as in CharMask).
std::uint64_t rows_at(const std::array<std::uint64_t, 128>& table, std::uint64_t lo,
                      std::uint64_t hi) {
  std::uint64_t rows = 0;
  // Each set bit of lo is character countr_zero(lo), and each set bit of hi is that plus 64.
  for (; lo != 0; lo &= lo - 1) rows |= table[std::countr_zero(lo)];
  for (; hi != 0; hi &= hi - 1) rows |= table[64 + std::countr_zero(hi)];
  return rows;
}

}  // namespace

std::uint64_t RowFilters::passing(std::size_t size, std::uint8_t context,
                                  const rules::InputTraits& traits, std::uint64_t rows) const {
  // by_length[kLengths] holds only rows with min_len up to kLengths. Longer texts therefore add
  // each long row whose min_len the size reaches.
  std::uint64_t by_size = by_length[std::min(size, kLengths)];
  if (size > kLengths) {
    for (const auto& [min_len, bit] : long_rows) {
      if (size >= min_len) by_size |= bit;
    }
  }
  // `context` indexes by_context directly, so it must be below that array's size.
  std::uint64_t pass = rows & by_size & by_context[context] & ~never;
  // Clears each row that needs a required-all character the text lacks. For example, if row 2
  // needs '<' and '>' and the text has only '<', then all_of['>'] carries bit 2 and the row drops.
  pass &= ~rows_at(all_of, all_chars.lo & ~traits.ascii_lo, all_chars.hi & ~traits.ascii_hi);
  // Rows without an any list stay in. A row with one needs at least one of its characters to be
  // present.
  pass &= ~any_rows | rows_at(any_of, any_chars.lo & traits.ascii_lo,
                              any_chars.hi & traits.ascii_hi);
  return pass;
}

RowFilters row_filters(std::span<const Pattern> patterns) {
  RowFilters filters;
  // Rows beyond kMaxGateRows get no bit and pass no mask.
  for (std::size_t i = 0; i < std::min(patterns.size(), kMaxGateRows); ++i) {
    const Pattern& p = patterns[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (p.min_len <= RowFilters::kLengths) {
      for (std::size_t n = p.min_len; n <= RowFilters::kLengths; ++n) filters.by_length[n] |= bit;
    } else {
      filters.long_rows.emplace_back(p.min_len, bit);
    }
    for (unsigned c = 0; c < filters.by_context.size(); ++c) {
      if (!context_excluded(p.excluded_contexts, static_cast<std::uint8_t>(c))) {
        filters.by_context[c] |= bit;
      }
    }
    const CharFilter f = char_filter(p);
    if (f.all_never) filters.never |= bit;
    if (f.has_any) filters.any_rows |= bit;
    for (unsigned c = 0; c < 128; ++c) {
      if (((c < 64 ? f.all_lo : f.all_hi) >> (c & 63)) & 1) {
        filters.all_of[c] |= bit;
        add_char(filters.all_chars, c);
      }
      if (((c < 64 ? f.any_lo : f.any_hi) >> (c & 63)) & 1) {
        filters.any_of[c] |= bit;
        add_char(filters.any_chars, c);
      }
    }
  }
  return filters;
}

// Rows that name no literal are admitted as they are. A row that names literals is admitted only
// once one of its literals, or a literal containing one of them, occurs in the text.
std::uint64_t admitted_by_literals(const Gate& gate, std::string_view text, std::uint64_t rows) {
  if (!gate.literals) return rows;
  const std::uint64_t waiting = rows & gate.literal_rows;
  const std::uint64_t admitted = rows & ~gate.literal_rows;
  if (waiting == 0) return admitted;
  std::uint64_t found = 0;
  gate.literals->for_each_longest_end(text, [&](std::size_t, std::size_t literal) {
    found |= gate.admits[literal];
    // Once every waiting row is admitted, the callback answers false, so further occurrences add
    // nothing.
    return (waiting & ~found) != 0;
  });
  return admitted | (waiting & found);
}

// Answers true whenever it cannot rule a match out: when there is no matching set, when some row
// that passes its character filters has an anchor, or when the set is undecided. Length
// pre-filters are not applied here.
bool some_piece_may_match(std::span<const Pattern> patterns, const Gate& gate,
                          std::string_view text, std::uint8_t context,
                          const rules::InputTraits& traits) {
  if (!gate.set || gate.set->size() != patterns.size()) return true;
  std::uint64_t candidates = 0;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!passes_char_filters(patterns[i], context, traits)) continue;
    if (!((gate.anchor_free >> i) & 1)) return true;
    candidates |= std::uint64_t{1} << i;
  }
  // No row passes its character filters, so no row can match.
  if (candidates == 0) return false;
  const auto matched = gate.set->matching_rows(text);
  return !matched || (*matched & candidates) != 0;
}

namespace {

// The literal search of the rows whose expressions name literals every match contains.
void add_literals(Gate& gate, std::span<const Pattern> patterns) {
  std::vector<std::string> literals;
  std::vector<std::uint64_t> own;  // per literal: the rows that name it
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    auto required = text::required_literals(patterns[i].regex->pattern());
    if (!required) continue;
    gate.literal_rows |= std::uint64_t{1} << i;
    for (std::string& literal : *required) {
      const auto at = std::find(literals.begin(), literals.end(), literal);
      if (at == literals.end()) {
        literals.push_back(std::move(literal));
        own.push_back(std::uint64_t{1} << i);
      } else {
        own[at - literals.begin()] |= std::uint64_t{1} << i;
      }
    }
  }
  if (literals.empty()) return;
  // A literal's occurrence is an occurrence of every literal inside it (all lower case).
  gate.admits = own;
  for (std::size_t a = 0; a < literals.size(); ++a) {
    for (std::size_t b = 0; b < literals.size(); ++b) {
      if (a != b && literals[a].find(literals[b]) != std::string::npos) gate.admits[a] |= own[b];
    }
  }
  const std::vector<std::string_view> views(literals.begin(), literals.end());
  gate.literals = std::make_shared<const text::AhoCorasick>(views, text::MatchKind::Standard, true);
}

}  // namespace

Gate compile_gate(std::span<const Pattern> patterns) {
  Gate gate;
  // A table too large for the masks gets an empty gate without a set, which sends every lookup
  // down the plain per-row path.
  if (patterns.size() > kMaxGateRows) return gate;
  std::vector<std::string_view> sources;
  sources.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& source = patterns[i].regex->pattern();
    sources.push_back(source);
    if (is_anchor_free(source)) gate.anchor_free |= std::uint64_t{1} << i;
  }
  gate.row_count = patterns.size();
  gate.filters = row_filters(patterns);
  add_literals(gate, patterns);
  // Every row compiled on its own, so only the budget of the combined program can fail.
  auto set = text::RegexSet::try_compile(sources);
  // When the combined set fails, only the set is missing. The filters, the anchor mask and the
  // literals remain, and get_matches then falls back to per-row evaluation.
  if (set) {
    gate.set = std::move(*set);
  } else {
    SORVANE_DEBUG("sorvane::evaluation::match_engine", "pattern table runs without a set: {}",
                  set.error());
  }
  return gate;
}

}  // namespace sorvane::evaluation::match_engine
