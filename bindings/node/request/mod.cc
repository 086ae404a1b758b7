/*
 * Turns request inputs into rule evaluations and JavaScript results for the request-scoring
 * methods. The rule mask and the options are read first. Pair lists are read from string arrays
 * into a TextBuffer, evaluated pair by pair into JsResultItems, and handed to make_response, which
 * builds one result object per item. find_head and operator_value keep the caches of one
 * response's ResultValues, so each rule name, input type name, score and operator flag becomes one
 * JavaScript value however many items repeat it.
 */
#include "bindings/node/request/mod.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "bindings/node/string_lists.h"
#include "bindings/node/support/text_view.h"
#include "core/evaluation/input_analysis/input.h"
#include "core/evaluation/rules/mongo/query_type.h"

namespace bindings::node::request {
namespace {

namespace input = sorvane::evaluation::input_analysis::input;
using napi::ValueType;

// The ten low bits all set. A larger mask, including any negative number once cast to unsigned, is
// refused whole rather than trimmed to its valid bits.
constexpr std::uint64_t kAllRules = 1023;

// Elements reserved up front for a pair list.
constexpr std::uint32_t kTypicalPairListLength = 64;

// An array of strings, in order.
template <class Strings>
napi::Result<napi_value> make_string_array(napi_env env, const Strings& strings) {
  BINDING_ASSIGN(napi_value array, napi::create_array(env, strings.size()));
  // Elements are set one by one in iteration order, so `strings` needs only size() and forward
  // iteration.
  std::uint32_t index = 0;
  for (const auto& text : strings) {
    BINDING_ASSIGN(napi_value element, napi::create_string(env, text));
    BINDING_TRY(napi::set_element(env, array, index++, element));
  }
  return array;
}

napi::Status set_named_string(napi_env env, napi_value object, const char* name,
                              std::string_view text) {
  BINDING_ASSIGN(napi_value value, napi::create_string(env, text));
  return napi::set_named(env, object, name, value);
}

}  // namespace

napi::Result<std::size_t> copy_jsunknown_rules_to_slice(napi_env env, napi_value value,
                                                         RuleSlots& slots) {
  BINDING_ASSIGN(ValueType type, napi::type_of(env, value));
  if (type != ValueType::Number) return support::invalid_arg("rules must be a number");
  BINDING_ASSIGN(std::int64_t number, napi::get_value_int64(env, value));
  const auto mask = static_cast<std::uint64_t>(number);
  // Example: mask 5 sets bits 0 and 2, so the slots become [1, 4] and the count is 2. A mask of 0,
  // or one above kAllRules, leaves the count at 0 and fails below.
  std::size_t count = 0;
  if (mask <= kAllRules) {
    for (unsigned bit = 0; bit < sorvane::evaluation::rules::kRuleCount; ++bit) {
      const auto rule = static_cast<RuleType>(1u << bit);
      if ((mask & rule) != 0) slots[count++] = rule;
    }
  }
  if (count == 0) return support::invalid_arg(fmt::format("invalid rule mask {}", mask));
  return count;
}

napi::Result<RuleList> read_rules(napi_env env, napi_value value) {
  RuleList list;
  BINDING_ASSIGN(list.count, copy_jsunknown_rules_to_slice(env, value, list.slots));
  return list;
}

napi::Status populate_eval_options(napi_env env, napi_value value, bool& prefer_worth_watching) {
  // Looked up with has_named first so that an absent property leaves the caller's default; a
  // present undefined is read and coerces to false.
  BINDING_ASSIGN(bool present, napi::has_named(env, value, "preferWorthWatching"));
  if (!present) return {};
  BINDING_ASSIGN(napi_value option, napi::get_named(env, value, "preferWorthWatching"));
  BINDING_ASSIGN(napi_value truthy, napi::coerce_to_bool(env, option));
  BINDING_ASSIGN(prefer_worth_watching, napi::get_value_bool(env, truthy));
  return {};
}

napi::Result<napi_value> make_js_findings(napi_env env, const std::vector<Finding>& findings) {
  BINDING_ASSIGN(napi_value array, napi::create_array(env, findings.size()));
  // The two key strings are made once and reused for every finding object, while idsList is set by
  // name.
  BINDING_ASSIGN(napi_value rule_id_key, napi::create_string(env, "ruleId"));
  BINDING_ASSIGN(napi_value score_key, napi::create_string(env, "score"));
  std::uint32_t index = 0;
  for (const Finding& finding : findings) {
    BINDING_ASSIGN(napi_value object, napi::create_object(env));
    BINDING_ASSIGN(napi_value rule_id,
                   napi::create_string(env, sorvane::evaluation::rules::rule_name(finding.rule)));
    BINDING_TRY(napi::set_property(env, object, rule_id_key, rule_id));
    BINDING_ASSIGN(napi_value score, napi::create_double(env, finding.score));
    BINDING_TRY(napi::set_property(env, object, score_key, score));
    BINDING_ASSIGN(napi_value ids, make_string_array(env, finding.ids));
    BINDING_TRY(napi::set_named(env, object, "idsList", ids));
    BINDING_TRY(napi::set_element(env, array, index++, object));
  }
  return array;
}

napi::Result<napi_value> findings_or_undefined(napi_env env,
                                               const std::vector<Finding>& findings) {
  // An empty list gives undefined, never an empty array.
  if (findings.empty()) return napi::get_undefined(env);
  return make_js_findings(env, findings);
}

const PairViews& views_of(const TextBuffer& texts, const TextList& list, PairViews& views) {
  // Clearing keeps the vector's capacity, so repeated calls with one `views` reuse its storage;
  // the returned reference is `views` itself, valid until its next use.
  views.clear();
  views.reserve(list.size());
  for (const TextBuffer::Text text : list) views.push_back(texts.view(text));
  return views;
}

napi::Result<TextList> convert_string_array(napi_env env, napi_value value, ValueType type,
                                            const char* name, TextBuffer& texts) {
  if (type != ValueType::Object) return support::type_mismatch_error(ValueType::Object, type);
  // The length read tells an array from another object.
  auto length_read = napi::get_array_length(env, value);
  // Only ArrayExpected becomes the named "must be an array" message; any other failure, such as a
  // pending exception, is passed on as it is.
  if (!length_read) {
    if (length_read.error().status != support::BindingStatus::ArrayExpected) {
      return std::move(length_read).error();
    }
    return support::invalid_arg(fmt::format("{} must be an array", name));
  }
  const std::uint32_t length = *length_read;
  // Names and values come in pairs, so an odd count such as 3 fails with "must have an even
  // length, not 3" before any element is read.
  if (length % 2 != 0) {
    return support::invalid_arg(
        fmt::format("{} must have an even length, not {}", name, length));
  }
  TextList list;
  // The length comes from the caller (a sparse array may claim four billion elements):
  // reserve for a typical list only and grow with what is actually read.
  list.reserve(std::min<std::uint32_t>(length, kTypicalPairListLength));
  BINDING_TRY(string_lists::read(env, value, length, texts, list));
  return list;
}

napi::Result<TextList> convert_string_array_prop(napi_env env, napi_value object,
                                                 const char* name, TextBuffer& texts) {
  // A getter on the property, if any, runs here, before the value's type is checked.
  BINDING_ASSIGN(napi_value value, napi::get_named(env, object, name));
  BINDING_ASSIGN(ValueType type, napi::type_of(env, value));
  return convert_string_array(env, value, type, name, texts);
}

namespace {

template <class Text>
void add_pairs(std::span<const Text> pairs, std::span<const RuleType> rules, InputType name_type,
               InputType value_type, bool prefer_worth_watching, ItemList& items) {
  for (std::size_t e = 0; e < pairs.size(); ++e) {
    // Even elements are names and odd ones values, and a value's item is keyed by the name before
    // it. For ["a", "x"], "a" is checked as name_type keyed by itself and "x" as value_type keyed
    // by "a".
    const bool is_name = e % 2 == 0;
    const InputType type = is_name ? name_type : value_type;
    const std::string_view name = is_name ? pairs[e] : pairs[e - 1];
    const std::string_view text = pairs[e];
    // Each finding becomes one item whose path is the pair's name alone; its ids are moved out of
    // the temporary finding list.
    for (Finding& finding : input::check_input(text, type, rules, prefer_worth_watching)) {
      items.push_back(JsResultItem{{name}, name, text,
                                   std::move(finding.ids), finding.score, finding.rule, type});
    }
  }
}

}  // namespace

void add_paired_evaluations(std::span<const std::string_view> pairs,
                            std::span<const RuleType> rules, InputType name_type,
                            InputType value_type, bool prefer_worth_watching, ItemList& items) {
  add_pairs(pairs, rules, name_type, value_type, prefer_worth_watching, items);
}

void add_paired_evaluations(const PairList& pairs, std::span<const RuleType> rules,
                            InputType name_type, InputType value_type,
                            bool prefer_worth_watching, ItemList& items) {
  // The owned strings are viewed as a span of std::string and each element converts to a
  // string_view in add_pairs, so the items point into `pairs`, which must outlive the response
  // build.
  add_pairs(std::span<const std::string>(pairs), rules, name_type, value_type,
            prefer_worth_watching, items);
}

napi::Result<napi_value> make_body_response(napi_env env, std::string_view body_type) {
  BINDING_ASSIGN(napi_value object, napi::create_object(env));
  BINDING_TRY(set_named_string(env, object, "bodyType", body_type));
  return object;
}

napi::Result<napi_value> get_json_response(napi_env env) {
  return make_body_response(env, "json");
}

napi::Result<napi_value> get_urlencoded_response(napi_env env) {
  return make_body_response(env, "urlencoded");
}

namespace {

using Index = ResultValues::Index;

// The slot of a rule in the lists by rule: its bit position, 15 for any other value.
std::size_t rule_slot(RuleType rule) {
  const auto index = sorvane::evaluation::rules::rule_index(rule);
  // rule_index gives no value for a RuleType that is not a single known bit, and all such rules
  // share slot 15.
  return index ? *index : 15;
}

}  // namespace

namespace detail {

napi::Status find_head(napi_env env, ResultValues& values, const ResultView& item) {
  // A linear scan over every kept head: a matching head is reused and nothing is created.
  for (unsigned slot = 0; slot < values.heads.size(); ++slot) {
    if (is_head_of(values.heads[slot], item)) {
      values.head = slot;
      return {};
    }
  }
  result_objects::Objects& objects = values.objects;
  const unsigned slot = values.next_head;
  // No match: slots are replaced in turn, so once all are taken the oldest head is overwritten.
  values.next_head = (slot + 1) % values.heads.size();
  ResultValues::Head& head = values.heads[slot];
  // Left without a name until it is whole, so that a failed step leaves no half head.
  head.rule_name = result_objects::kNoIndex;
  // Returns the index cached in `known`, creating the text on first use and storing its index
  // there for the rest of the response.
  auto name = [&](Index& known, std::string_view text) -> napi::Result<Index> {
    if (known == result_objects::kNoIndex) {
      BINDING_ASSIGN(known, objects.new_text(text));
    }
    return known;
  };
  const auto type_index = static_cast<std::size_t>(item.input_type);
  const std::string_view type_name = sorvane::evaluation::input_type_name(item.input_type);
  // Input types beyond the 16 fixed slots go through the string cache instead.
  if (type_index < values.input_type_names.size()) {
    BINDING_ASSIGN(head.type_name, name(values.input_type_names[type_index], type_name));
  } else {
    BINDING_ASSIGN(head.type_name, objects.text(type_name));
  }
  // Scores are compared by exact double equality, and the list grows by one entry per distinct
  // score.
  auto score = std::find_if(values.scores.begin(), values.scores.end(),
                            [&](const auto& known) { return known.first == item.score; });
  if (score == values.scores.end()) {
    BINDING_ASSIGN(napi_value number, napi::create_double(env, item.score));
    BINDING_ASSIGN(Index index, objects.value(number));
    score = values.scores.emplace(values.scores.end(), item.score, index);
  }
  head.score_index = score->second;
  // `ids` is kept for is_head_of, which compares identifiers by address and size, and `id_indices`
  // for the result fields.
  head.ids.assign(item.ids_list.begin(), item.ids_list.end());
  head.id_indices.clear();
  for (std::string_view id : item.ids_list) {
    BINDING_ASSIGN(Index index, objects.text(id));
    head.id_indices.push_back(index);
  }
  head.rule = item.rule;
  head.input_type = item.input_type;
  head.score = item.score;
  // Set last: until this succeeds the slot's rule_name stays kNoIndex, so is_head_of never matches
  // a half-built head.
  BINDING_ASSIGN(head.rule_name, name(values.rule_names[rule_slot(item.rule)],
                                      sorvane::evaluation::rules::rule_name(item.rule)));
  values.head = slot;
  return {};
}

napi::Result<Index> operator_value(napi_env env, ResultValues& values, Index key,
                                   std::string_view key_text) {
  ResultValues::OperatorKeys& keys = values.operator_keys;
  // A multiplicative hash of the key's index, whose product's top kSlotBits bits pick one of the
  // slots.
  const std::size_t at = (key * 0x9e3779b1u) >> (32 - ResultValues::OperatorKeys::kSlotBits);
  // A slot holds only the latest key that hashed there; a different key overwrites it and is
  // tested again, so a collision costs a recomputation, not a wrong answer.
  if (keys.keys[at] != key) {
    keys.keys[at] = key;
    keys.is_operator[at] = sorvane::evaluation::rules::mongo::is_query_type(key_text);
  }
  const bool is_operator = keys.is_operator[at];
  // Only two values exist, true and false, each made once per response and shared by all MongoDB
  // findings.
  Index& slot = values.booleans[is_operator];
  if (slot == result_objects::kNoIndex) {
    BINDING_ASSIGN(napi_value value, napi::get_boolean(env, is_operator));
    BINDING_ASSIGN(slot, values.objects.value(value));
  }
  return slot;
}

}  // namespace detail

napi::Result<napi_value> make_response(napi_env env, const ItemList& items, BaseBuilder base) {
  // Items come from a list, so no expected text count or value groups are passed and every value
  // goes through the string cache.
  return make_response_of(env, items.size(), base, [&](ResultValues& values) -> napi::Status {
    for (const JsResultItem& item : items) {
      BINDING_TRY(add_js_result_item(env, values, view_of(item)));
    }
    return {};
  });
}

}  // namespace bindings::node::request
