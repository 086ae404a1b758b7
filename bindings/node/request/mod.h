// Pieces shared by the four request-scoring methods: the rule-mask and options readers,
// the string-array reader, the result items with their adapters and the result builders.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/node/js_string_reader.h"
#include "bindings/node/napi.h"
#include "bindings/node/result_objects.h"
#include "bindings/node/string_cache.h"
#include "bindings/node/text_buffer.h"
#include "core/evaluation/input_type.h"
#include "core/evaluation/rules/rule.h"
#include "core/evaluation/rules/rule_type.h"

namespace bindings::node::request {

using sorvane::evaluation::InputType;
using sorvane::evaluation::rules::Finding;
using sorvane::evaluation::rules::RuleType;

// Room for every rule bit; the mask reader writes at most ten of them.
using RuleSlots = std::array<RuleType, 11>;

// The rules a mask selects, in ascending bit order: the first `count` slots.
struct RuleList {
  RuleSlots slots{};
  std::size_t count = 0;

  std::span<const RuleType> rules() const { return {slots.data(), count}; }
};

// Reads the rule mask (a number from 1 to 1023; the fraction is dropped) into `slots` and
// returns the number of rules written. InvalidArg "rules must be a number" for another type,
// "invalid rule mask <m>" (m as unsigned 64 bits) for 0, above 1023 or negative.
napi::Result<std::size_t> copy_jsunknown_rules_to_slice(napi_env env, napi_value value,
                                                         RuleSlots& slots);

// The rule mask as a RuleList.
napi::Result<RuleList> read_rules(napi_env env, napi_value value);

// Sets `prefer_worth_watching` to the truthiness of the options' "preferWorthWatching"
// (own or inherited); leaves it unchanged when the property is absent. undefined and null
// fail with ObjectExpected.
napi::Status populate_eval_options(napi_env env, napi_value value, bool& prefer_worth_watching);

// The flag for a call whose options, when passed, are argument `index`.
template <std::size_t N>
napi::Result<bool> read_prefer_worth_watching(const napi::CallInfo<N>& call, std::size_t index) {
  bool prefer_worth_watching = false;
  if (call.argc > index) {
    BINDING_TRY(populate_eval_options(call.env, call.arg(index), prefer_worth_watching));
  }
  return prefer_worth_watching;
}

// A text argument, validated, whose text stays valid while the arguments after it are read.
// A Buffer's bytes are borrowed from JavaScript, and reading a later argument can run
// JavaScript (a getter on the options, a String object's toString) that detaches or rewrites
// them; so a Buffer is copied once validated (`own`) when such a read follows.
struct TextArgument {
  JsStringReader reader;
  std::string copy;
  bool copied = false;

  // Whether the text still lies in JavaScript's memory.
  bool borrowed() const { return !copied && reader.kind() == JsStringReader::Kind::Buffer; }

  // Copies borrowed bytes; any other text is owned already.
  void own() {
    if (!borrowed()) return;
    copy = std::string(reader.get_as_bytes());
    copied = true;
  }

  std::string_view text() const { return copied ? std::string_view(copy) : reader.get_as_bytes(); }
};

// Argument `index` as text, owned when `later_reads` says that JavaScript can run before
// the text is used.
template <std::size_t N>
napi::Result<TextArgument> read_text_argument(const napi::CallInfo<N>& call, std::size_t index,
                                              bool later_reads) {
  BINDING_ASSIGN(JsStringReader reader, JsStringReader::init(call, index));
  BINDING_TRY(reader.get_as_str());
  TextArgument argument{std::move(reader), {}, false};
  if (later_reads) argument.own();
  return argument;
}

// [{ruleId, score, idsList}, ...] for a non-empty finding list, in list order.
napi::Result<napi_value> make_js_findings(napi_env env, const std::vector<Finding>& findings);

// The answer of scoreAtom and scoreHeader: undefined for no finding, the findings otherwise.
napi::Result<napi_value> findings_or_undefined(napi_env env, const std::vector<Finding>& findings);

// A flat list of names and values, name first.
using PairList = std::vector<std::string>;
// The same, as views (into a TextBuffer or into owned strings).
using PairViews = std::vector<std::string_view>;
// The same, as places in a TextBuffer while reading goes on.
using TextList = std::vector<TextBuffer::Text>;

// The views of `list` in `texts`, in `views` (its storage reused).
const PairViews& views_of(const TextBuffer& texts, const TextList& list, PairViews& views);

// A property's value, already got, of type `type`, as a pair list: an array of an even
// number of strings, each cut at its first NUL character, appended to `texts`. `name` is the
// property's name in the messages.
napi::Result<TextList> convert_string_array(napi_env env, napi_value value, napi::ValueType type,
                                            const char* name, TextBuffer& texts);

// Property `name` of `object` as a pair list (gets the property, then convert_string_array).
napi::Result<TextList> convert_string_array_prop(napi_env env, napi_value object,
                                                 const char* name, TextBuffer& texts);

// One finding on one request input. The texts are views into what the call read (the pair
// lists, the URI path and method, the body), which outlive the response build.
struct JsResultItem {
  std::vector<std::string_view> path;
  std::string_view key;
  std::string_view value;
  std::vector<std::string_view> ids_list;  // static pattern identifiers
  double score = 0;
  RuleType rule = 0;
  InputType input_type = InputType::FirstInvalid;
};

using ItemList = std::vector<JsResultItem>;

// No value group (see ResultView::value_group).
inline constexpr std::size_t kNoValueGroup = SIZE_MAX;

// What one result object is built from: an item's fields, its lists as views.
struct ResultView {
  std::span<const std::string_view> path;
  std::string_view key;
  std::string_view value;
  std::span<const std::string_view> ids_list;
  double score = 0;
  RuleType rule = 0;
  // Items of one group (a number below the response's group count) hold values of the same
  // bytes: their value's string is made once per group, without the string cache. Items
  // without a group (kNoValueGroup or any number past the count) find it in the cache.
  std::size_t value_group = kNoValueGroup;
  // Apart from the rule: a view is read right after it is written, and a test of both fields
  // side by side would read them with one load, which the two narrower stores cannot forward
  // to.
  InputType input_type = InputType::FirstInvalid;
};

inline ResultView view_of(const JsResultItem& item) {
  return {.path = item.path, .key = item.key, .value = item.value, .ids_list = item.ids_list,
          .score = item.score, .rule = item.rule, .input_type = item.input_type};
}

// Evaluates every element of `pairs` (names as `name_type`, values as `value_type`) and
// appends one item per finding, keyed by the pair's name.
void add_paired_evaluations(std::span<const std::string_view> pairs,
                            std::span<const RuleType> rules, InputType name_type,
                            InputType value_type, bool prefer_worth_watching, ItemList& items);
void add_paired_evaluations(const PairList& pairs, std::span<const RuleType> rules,
                            InputType name_type, InputType value_type,
                            bool prefer_worth_watching, ItemList& items);

// The object holding only `bodyType`.
napi::Result<napi_value> make_body_response(napi_env env, std::string_view body_type);
napi::Result<napi_value> get_json_response(napi_env env);
napi::Result<napi_value> get_urlencoded_response(napi_env env);

// What the result objects of one response are built from: each text and each score becomes
// one JavaScript value, whatever the number of items that repeat it.
struct ResultValues {
  using Index = result_objects::Index;
  static constexpr std::array<Index, 16> kNone = [] {
    std::array<Index, 16> none{};
    none.fill(result_objects::kNoIndex);
    return none;
  }();

  // `value_groups`: the number of value groups of the items (see ResultView::value_group).
  ResultValues(napi_env env, napi_value list, std::size_t expected_texts = 0,
               std::size_t value_groups = 0)
      : objects(env, result_objects::Shape::Result, list, expected_texts),
        group_values(value_groups, result_objects::kNoIndex) {}

  result_objects::Objects objects;
  std::array<Index, 16> rule_names = kNone;        // by rule bit position, 15: any other
  std::array<Index, 16> input_type_names = kNone;  // by input type, below 16
  std::vector<std::pair<double, Index>> scores;    // the few distinct scores
  std::array<Index, 2> booleans = {result_objects::kNoIndex, result_objects::kNoIndex};
  // Whether keys are MongoDB operators, by the index of the key's text: one slot per index
  // (its hash's top bits), the latest key that took it. A body repeats a few operator keys.
  struct OperatorKeys {
    static constexpr int kSlotBits = 6;
    std::array<Index, std::size_t{1} << kSlotBits> keys = [] {
      std::array<Index, std::size_t{1} << kSlotBits> none{};
      none.fill(result_objects::kNoIndex);
      return none;
    }();
    std::array<bool, std::size_t{1} << kSlotBits> is_operator{};
  } operator_keys;
  // Per value group: the index of its value, or kNoIndex before its first item.
  std::vector<Index> group_values;
  // The value of the latest item with a group, and its index: the items of one text's
  // findings follow each other with the same value at the same place.
  std::string_view group_text;
  Index group_text_index = result_objects::kNoIndex;
  // The values of the latest new groups: texts that recur in turns may each have findings of
  // their own (a value of the same bytes, evaluated again).
  RecentTexts recent_values;
  // A rule, input type, score and identifiers of recent items, and their indices. A text's
  // findings take turns between a few of them; the next item mostly repeats the latest one.
  struct Head {
    RuleType rule = 0;
    // The rule and the input type are kept apart: compared as one wider word, they would be
    // read with one load that the item's narrower stores cannot forward to.
    InputType input_type = InputType::FirstInvalid;
    double score = 0;
    std::vector<std::string_view> ids;  // by place in memory: they are static texts
    Index rule_name = result_objects::kNoIndex;  // none: the slot holds no head yet
    Index type_name = result_objects::kNoIndex;
    Index score_index = result_objects::kNoIndex;
    std::vector<Index> id_indices;
  };
  std::array<Head, result_objects::kHeads> heads;
  unsigned head = 0;       // the latest item's
  unsigned next_head = 0;  // the slot a head not kept takes, in turn
};

// The steps of add_js_result_item that most items skip: they repeat the item before.
namespace detail {

// The same bytes at the same place.
inline bool same_place(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

// Whether `head` holds the rule, input type, score and identifiers of `item`.
inline bool is_head_of(const ResultValues::Head& head, const ResultView& item) {
  return head.rule == item.rule && head.input_type == item.input_type &&
         head.score == item.score && head.rule_name != result_objects::kNoIndex &&
         std::equal(item.ids_list.begin(), item.ids_list.end(), head.ids.begin(), head.ids.end(),
                    same_place);
}
// Makes the head of `item` the latest: a kept one, or one that takes the next slot in turn
// with its values (each name and score made once per response).
napi::Status find_head(napi_env env, ResultValues& values, const ResultView& item);
// The value of a MongoDB finding: whether its key (the text at `key`) is an operator.
napi::Result<ResultValues::Index> operator_value(napi_env env, ResultValues& values,
                                                 ResultValues::Index key,
                                                 std::string_view key_text);

// The value of an item with a value group: made on the group's first item, unless the item
// before had the same value at the same place or a recent new group the same bytes.
inline napi::Result<ResultValues::Index> group_value(ResultValues& values,
                                                     const ResultView& item) {
  ResultValues::Index& known = values.group_values[item.value_group];
  if (known != result_objects::kNoIndex) return known;
  if (values.group_text_index == result_objects::kNoIndex ||
      !same_place(values.group_text, item.value)) {
    BINDING_ASSIGN(values.group_text_index,
                   values.recent_values.get(item.value, [&](std::string_view text) {
                     return values.objects.new_text(text);
                   }));
    values.group_text = item.value;
  }
  known = values.group_text_index;
  return known;
}

}  // namespace detail

// Hands one result object to `values.objects`: ruleId, inputType, path, key, value, score,
// idsList, in this order. The value of a MongoDB finding is whether its key is a MongoDB
// operator. Inlined into the loops over a response's items, which keep an item's fields at hand.
[[gnu::always_inline]] inline napi::Status add_js_result_item(napi_env env, ResultValues& values,
                                                              const ResultView& item) {
  result_objects::Objects& objects = values.objects;
  if (!detail::is_head_of(values.heads[values.head], item)) {
    BINDING_TRY(detail::find_head(env, values, item));
  }
  const ResultValues::Head& head = values.heads[values.head];
  result_objects::ResultFields fields;
  fields.head = values.head;
  fields.rule_id = head.rule_name;
  fields.input_type = head.type_name;
  fields.score = head.score_index;
  fields.ids_list = head.id_indices;
  BINDING_ASSIGN(fields.path, objects.path(item.path));
  // The key of a key's own result is the last key of its path, whose index is at hand.
  if (!item.path.empty() && detail::same_place(item.key, item.path.back())) {
    fields.key = fields.path.back();
  } else {
    BINDING_ASSIGN(fields.key, objects.text(item.key));
  }
  if (item.rule == sorvane::evaluation::rules::kNosqlInjectionMongo) {
    BINDING_ASSIGN(fields.value, detail::operator_value(env, values, fields.key, item.key));
  } else if (item.value_group < values.group_values.size()) {
    BINDING_ASSIGN(fields.value, detail::group_value(values, item));
  } else {
    BINDING_ASSIGN(fields.value, objects.text(item.value));
  }
  return objects.add(fields);
}

using BaseBuilder = napi::Result<napi_value> (*)(napi_env);

// The response: the base object (or a new empty one), `trackRequest`, and `resultsList`
// when there are items.
napi::Result<napi_value> make_response(napi_env env, const ItemList& items,
                                       BaseBuilder base = nullptr);

// The same for `count` items that `add_items(values)` hands over one by one with
// add_js_result_item, so that no list of them is kept; about `expected_texts` distinct texts
// in the string cache, and `value_groups` value groups.
template <class AddItems>
napi::Result<napi_value> make_response_of(napi_env env, std::size_t count, BaseBuilder base,
                                          AddItems add_items, std::size_t expected_texts = 0,
                                          std::size_t value_groups = 0) {
  BINDING_ASSIGN(napi_value response, base ? base(env) : napi::create_object(env));
  BINDING_ASSIGN(napi_value track, napi::get_boolean(env, count != 0));
  BINDING_TRY(napi::set_named(env, response, "trackRequest", track));
  if (count == 0) return response;
  BINDING_ASSIGN(napi_value results, result_objects::make_list(env, count));
  ResultValues values(env, results, expected_texts, value_groups);
  BINDING_TRY(add_items(values));
  BINDING_TRY(values.objects.finish());
  BINDING_TRY(napi::set_named(env, response, "resultsList", results));
  return response;
}

}  // namespace bindings::node::request
