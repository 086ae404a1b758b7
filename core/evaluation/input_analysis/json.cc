#include "core/evaluation/input_analysis/json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "core/evaluation/input_analysis/input.h"
#include "core/evaluation/rules/mongo/query_type.h"
#include "core/log/log.h"
#include "core/text/equal_bytes.h"
#include "json/parser.h"

namespace sorvane::evaluation::input_analysis::json {
namespace {

using sorvane::json::lexemes::Token;
using sorvane::json::parser::ItemKind;

constexpr std::string_view kTarget = "sorvane::evaluation::input_analysis::json";

// The text between a String token's quotation marks (the token lies in the body).
std::string_view string_content(std::string_view body, const Token& token) {
  return std::string_view(body.data() + token.byte_start + 1,
                          token.byte_end - token.byte_start - 2);
}

// Hands out the result paths of one body within its key budget, appended to one key list.
// A path that extends the latest path appended, or is a leading part of it, takes its keys
// where they are and appends only the new ones: N nested keys give N paths in N keys, not
// N²/2. The budget still counts every key of every path.
class PathBudget {
 public:
  PathBudget(std::string_view body, std::size_t keys) : body_(body), remaining_(keys) {}

  // The place of `keys` (the enclosing keys of a text, outermost first) in `out`, while they
  // fit the keys left; once one path did not fit, its last key alone for this and every later
  // path.
  struct Place {
    std::size_t start = 0;
    std::size_t size = 0;
  };
  Place path(std::span<const Token> keys, std::vector<std::string_view>& out) {
    if (spent_ || keys.size() > remaining_) return cut(keys, out);
    remaining_ -= keys.size();
    if (keys.empty()) return Place{out.size(), 0};
    return whole(keys, out);
  }

  // The path `previous`, which `path(keys, out)` just gave, once more: the same place while
  // the path is whole (only the budget counts its keys again).
  Place again(std::span<const Token> keys, Place previous, std::vector<std::string_view>& out) {
    if (spent_ || keys.size() > remaining_) return cut(keys, out);
    remaining_ -= keys.size();
    return previous;
  }

  // The number of paths that lost keys.
  std::size_t cut() const { return cut_; }

 private:
  Place whole(std::span<const Token> keys, std::vector<std::string_view>& out) {
    // A key token has one chain of enclosing keys: when the latest path holds the same token
    // at the last place both paths have, the shorter is the leading part of the longer.
    const std::size_t shared = std::min(keys.size(), latest_.size);
    const bool at_end = latest_.start + latest_.size == out.size();
    if (shared != 0 && at_end &&
        out[latest_.start + shared - 1].data() == body_.data() + keys[shared - 1].byte_start + 1) {
      for (const Token& key : keys.subspan(shared)) out.push_back(string_content(body_, key));
      latest_.size = std::max(latest_.size, keys.size());
      return Place{latest_.start, keys.size()};
    }
    latest_ = Place{out.size(), keys.size()};
    for (const Token& key : keys) out.push_back(string_content(body_, key));
    return latest_;
  }

  [[gnu::noinline]] Place cut(std::span<const Token> keys, std::vector<std::string_view>& out) {
    spent_ = true;
    if (keys.empty()) return Place{out.size(), 0};
    if (keys.size() > 1) ++cut_;
    out.push_back(string_content(body_, keys.back()));
    return Place{out.size() - 1, 1};
  }

  std::string_view body_;
  std::size_t remaining_;
  bool spent_ = false;
  std::size_t cut_ = 0;
  Place latest_;  // the latest path whose keys were appended, grown by those that extend it
};

// The answers of one body's texts of one input type, found again by their bytes: per text,
// where its findings start in the table's finding list and how many there are (none is an
// answer too). A text's findings depend only on its bytes, its input type and the call's rule
// list and preference (not on its path or its object), so a repeat has the same ones. A slot
// holds the last text of its length and first and last bytes: memory stays fixed, a lookup
// compares the text with one other, and a text pushed out is only evaluated again.
class Answers {
 public:
  struct Answer {
    std::size_t first = 0;  // in JsonResultTable::findings
    std::size_t count = 0;
  };

  explicit Answers(std::string_view body)
      : body_(body), places_fit_(body.size() < std::numeric_limits<std::uint32_t>::max()) {}

  // The slot of `text`, a view between quotation marks: where `find` looks for it and `add`
  // puts it. Its first and last bytes are read as at the text's bounds (an empty text's are
  // its quotation marks).
  static std::size_t slot(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return (text.size() * 31 + bytes[0] * 7u + (bytes + text.size())[-1]) % kSlots;
  }

  // The answer of `text`, a view into the body, held in its slot `index`, and whether it is an
  // operator key (answered first as a QueryClause).
  bool find(std::size_t index, std::string_view text, Answer& answer, bool& clause) const {
    const Slot& held = slots_[index];
    if (held.size_and_one != text.size() + 1 ||
        !text::equal_bytes(std::string_view(body_.data() + held.start, text.size()), text)) {
      return false;
    }
    answer = Answer{held.first, held.count_and_clause >> 1};
    clause = (held.count_and_clause & 1) != 0;
    return true;
  }

  // Puts the answer of `text` in its slot `index`; one whose places need more than 32 bits is
  // not remembered.
  void add(std::size_t index, std::string_view text, Answer answer, bool clause) {
    // Below 2^31 together, `first` and `count` fit 32 bits with the clause bit.
    if (!places_fit_ || (answer.first + answer.count) >> 31 != 0) return;
    Slot& slot = slots_[index];
    slot.start = static_cast<std::uint32_t>(text.data() - body_.data());
    slot.size_and_one = static_cast<std::uint32_t>(text.size() + 1);
    slot.first = static_cast<std::uint32_t>(answer.first);
    slot.count_and_clause = static_cast<std::uint32_t>(answer.count << 1 | clause);
  }

 private:
  static constexpr std::size_t kSlots = 256;

  // 16 bytes: a text's place in the body (size and one; 0 for an empty slot), its answer (the
  // count above the operator key's bit).
  struct Slot {
    std::uint32_t start = 0;
    std::uint32_t size_and_one = 0;
    std::uint32_t first = 0;
    std::uint32_t count_and_clause = 0;
  };
  std::string_view body_;
  bool places_fit_;  // every text's start and size and one fit 32 bits
  std::array<Slot, kSlots> slots_{};
};

}  // namespace

std::size_t path_key_budget(std::string_view body) { return body.size() / 2; }

std::vector<std::string_view> build_str_path(std::string_view body, std::span<const Token> keys,
                                             std::size_t count) {
  // A count beyond the tokens given takes them all: nothing past them is read.
  const std::span<const Token> first = keys.first(std::min(count, keys.size()));
  std::vector<std::string_view> path;
  path.reserve(first.size());
  for (const Token& key : first) path.push_back(string_content(body, key));
  return path;
}

namespace {

// The evaluation of one body's keys and values into one table, item by item as the parser
// reads them.
class BodyEvaluation {
 public:
  BodyEvaluation(std::string_view body, std::span<const rules::RuleType> rules,
                 bool prefer_worth_watching, bool answer_repeats)
      : body_(body),
        rules_(rules),
        prefer_worth_watching_(prefer_worth_watching),
        answer_repeats_(answer_repeats),
        mongo_selected_(std::find(rules.begin(), rules.end(), rules::kNosqlInjectionMongo) !=
                        rules.end()),
        budget_(body, path_key_budget(body)),
        key_screen_(InputType::JsonKey, rules, prefer_worth_watching),
        value_screen_(InputType::JsonValue, rules, prefer_worth_watching),
        key_answers_(body),
        value_answers_(body) {}

  [[gnu::always_inline]] void item(std::span<const Token> key_stack, ItemKind kind,
                                   const Token& token) {
    const std::string_view text = string_content(body_, token);
    const bool is_key = kind == ItemKind::Key;
    // Every line an evaluation writes, with findings or without, is a debug or trace line
    // (the loop's lines and the rules' own): while those are off, a repeated text gets its
    // first answer without a line missing. Its entries share the first one's findings.
    const bool repeats_answered = answer_repeats_ && !log::enabled(log::Level::Debug);
    Answers& answers = is_key ? key_answers_ : value_answers_;
    const std::size_t slot = Answers::slot(text);
    Answers::Answer answer;
    bool clause = false;
    if (!repeats_answered || !answers.find(slot, text, answer, clause)) {
      answer = evaluate(text, is_key);
      clause = is_key && mongo_selected_ && rules::mongo::is_query_type(text);
      if (repeats_answered) answers.add(slot, text, answer, clause);
    }
    if (is_key && clause) add_clause(key_stack);
    if (answer.count == 0) return;
    // A key is reported at the path of the object that holds it.
    const std::span<const Token> keys = key_stack.first(key_stack.size() - (is_key ? 1 : 0));
    if (!keys.empty()) return add_entries(keys, text, answer);
    // Outside any object the path is empty whatever the budget: nothing to count or append.
    const std::size_t path_start = table_.keys.size();
    for (std::size_t i = answer.first, end = answer.first + answer.count; i != end; ++i) {
      table_.entries.push_back(Entry{path_start, 0, i, text});
    }
  }

  // The table, once every item is in.
  JsonResultTable& table() {
    table_.findings = std::move(lists_.findings);
    return table_;
  }
  const PathBudget& budget() const { return budget_; }

 private:
  using Entry = JsonResultTable::Entry;

  // Evaluates a text and appends its findings to the body's. Out of line, like
  // `add_entries`: the path of a repeat that found nothing stays short.
  [[gnu::noinline]] Answers::Answer evaluate(std::string_view text, bool is_key) {
    const std::size_t first = lists_.findings.size();
    input::check_input(text, is_key ? InputType::JsonKey : InputType::JsonValue, rules_,
                       prefer_worth_watching_, is_key ? key_screen_ : value_screen_, lists_);
    return Answers::Answer{first, lists_.findings.size() - first};
  }

  // One entry per finding of the answer, at the path of `keys`.
  [[gnu::noinline]] void add_entries(std::span<const Token> keys, std::string_view text,
                                     Answers::Answer answer) {
    PathBudget::Place path = budget_.path(keys, table_.keys);
    for (std::size_t i = 0;;) {
      table_.entries.push_back(Entry{path.start, path.size, answer.first + i, text});
      if (++i == answer.count) return;
      path = budget_.again(keys, path, table_.keys);
    }
  }

  // The QueryClause of an operator key, at the path that ends with it.
  [[gnu::noinline]] void add_clause(std::span<const Token> key_stack) {
    const PathBudget::Place path = budget_.path(key_stack, table_.keys);
    table_.entries.push_back(Entry{path.start, path.size, JsonResultTable::kClause, {}});
  }

  std::string_view body_;
  std::span<const rules::RuleType> rules_;
  bool prefer_worth_watching_;
  bool answer_repeats_;
  bool mongo_selected_;
  JsonResultTable table_;
  PathBudget budget_;
  const rule_loop::Screen key_screen_;
  const rule_loop::Screen value_screen_;
  Answers key_answers_;
  Answers value_answers_;
  // The findings of every text so far, in the order of their answers' `first`; the table
  // takes them at the end.
  rule_loop::Lists lists_;
};

// The table of `body`; with `answer_repeats`, repeated texts as described at `Answers`.
JsonTableOutcome evaluate_body(std::string_view body, std::span<const rules::RuleType> rules,
                               bool prefer_worth_watching, bool answer_repeats) {
  BodyEvaluation evaluation(body, rules, prefer_worth_watching, answer_repeats);
  // The item's code inline in the parser's walk, at both of its calls.
  struct OnItem {
    BodyEvaluation& evaluation;
    [[gnu::always_inline]] void operator()(std::span<const Token> key_stack, ItemKind kind,
                                           const Token& token) const {
      evaluation.item(key_stack, kind, token);
    }
  };
  auto error = sorvane::json::parser::parse_items<sorvane::json::parser::Positions::BytesOnly>(
      body, OnItem{evaluation});
  if (error) return std::move(*error);
  const PathBudget& budget = evaluation.budget();
  if (budget.cut() != 0) {
    SORVANE_WARN(kTarget,
                 "key paths of a {}-byte JSON body pass its budget of {} keys; paths cut to "
                 "their last key: {}",
                 body.size(), path_key_budget(body), budget.cut());
  }
  return std::move(evaluation.table());
}

// The results of a table. Entries of a repeated text share findings: each finding is moved
// into the result of the last entry that reads it and copied into the others.
JsonOutcome results_of(JsonTableOutcome outcome) {
  if (auto* error = std::get_if<sorvane::json::parse_error::ParseError>(&outcome)) {
    return std::move(*error);
  }
  JsonResultTable& table = std::get<JsonResultTable>(outcome);
  std::vector<JsonResult> results;
  results.reserve(table.entries.size());
  std::vector<std::size_t> last_reader(table.findings.size());
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    if (table.entries[i].finding != JsonResultTable::kClause) {
      last_reader[table.entries[i].finding] = i;
    }
  }
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const JsonResultTable::Entry& entry = table.entries[i];
    const std::span<const std::string_view> path = table.path(entry);
    std::vector<std::string_view> keys(path.begin(), path.end());
    if (entry.finding == JsonResultTable::kClause) {
      results.emplace_back(rules::mongo::QueryClause{std::move(keys)});
    } else {
      rules::Finding& finding = table.findings[entry.finding];
      results.emplace_back(JsonFinding{last_reader[entry.finding] == i ? std::move(finding)
                                                                       : finding,
                                       std::move(keys), entry.value});
    }
  }
  return results;
}

}  // namespace

JsonTableOutcome check_json_table(std::string_view body, std::span<const rules::RuleType> rules,
                                  bool prefer_worth_watching) {
  return evaluate_body(body, rules, prefer_worth_watching, true);
}

JsonOutcome check_json(std::string_view body, std::span<const rules::RuleType> rules,
                       bool prefer_worth_watching) {
  return results_of(check_json_table(body, rules, prefer_worth_watching));
}

JsonOutcome check_json_evaluating_every_text(std::string_view body,
                                             std::span<const rules::RuleType> rules,
                                             bool prefer_worth_watching) {
  return results_of(evaluate_body(body, rules, prefer_worth_watching, false));
}

}  // namespace sorvane::evaluation::input_analysis::json
