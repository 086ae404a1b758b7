#include "bindings/node/result_objects.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "bindings/node/env_data.h"
#include "core/fatal_error.h"

namespace bindings::node::result_objects {
namespace {

// The fields array kept per env: one list holds it from its first object to its end and
// writes the fields of its calls there, unless an object outgrows it (a deep path). A list
// built while another holds it (from a setter that calls in again) writes into lists of its
// own, as does one past the array, and hands each call a new array.
constexpr std::size_t kSharedFields = 2 * kFieldsPerCall;

// The store function's arguments before the new values.
constexpr std::size_t kLeadingArgs = 6;

// The calls of one list before the numbers of their values would reach kNoIndex.
constexpr Index kMostCalls = (kNoIndex >> kValueBits) - 1;

// `(list, index, calls, call, fields, end, ...values)`: keeps the new values, the arguments
// after the first six, as the values of call number `call` in `calls` (a fresh
// prototype-less object on the first call, answered by every call), then stores one object
// per run of fields[0] to fields[end - 1] at list[index], list[index + 1], ... A value's place
// is its call's number times 4096 plus its place among that call's values; a text list is its
// length followed by the places of its texts, or past two texts by how many leading texts it
// keeps of the list read before into the same list object of the call, then the places of
// the others. A path object is its path's list. A result
// object is a mark, then the values it names: the mark's two low bits are a head's slot (one
// of four per call), bit 4 names the head's ruleId, inputType, score and idsList, which the
// slot then keeps, bit 8 the path, 16 the key and 32 the value; a head left out is the one the
// slot keeps, any other value left out that of the object before in the same call (a list
// left out holds those texts, two at most). A list's
// array is filled in order with plain assignments (a growing array takes the engine's fast
// path, where setting its length first, or starting from a literal of holes, does not) and
// ends with its length whatever a prototype setter did. A list longer than the 17 elements of
// an array's first growth, none of whose indices a prototype of a fresh array holds, has its
// length set first, which gives it its storage at once: its stores then run no JavaScript, so
// nothing sees the length before its elements. A list of one or two texts is an array literal
// instead, the same array without the growth of an empty one, whenever no prototype of a
// fresh array holds those indices (a store there would only create own elements); an empty
// list is a literal too. An object is likewise a literal of its seven properties when no
// prototype holds their names at the points where their assignments would run (before the
// path's array is built, before the identifiers' one, and at the end); from the first point
// where one does, the properties left are assigned one by one, in order. Every assignment is a
// sloppy-mode function of its own, as the Node-API stores are: one that the object refuses is
// skipped without an error, and a setter that asks for its caller finds only that object and
// value; the loops are strict, so they are nobody's caller. The result list and the text lists
// have assignments of their own, so that each sees arrays of one kind. Reading the values has
// no effect, so an object's are read before any of its stores. The values reach the function
// as the rest of its arguments, an array no prototype takes part in making. Nothing the
// function reads is kept between calls but the values of the list's calls, which belong to
// that list, and the fields, which only C++ writes before a call (a call that starts while the
// env's array is in use takes its own): a store that runs JavaScript which calls in again
// changes nothing here.
constexpr std::string_view kSource = R"js((function () {
  function putItem(o, i, v) { o[i] = v; }
  function putText(o, i, v) { o[i] = v; }
  function setLength(o, n) { o.length = n; }
  function setRuleId(o, v) { o.ruleId = v; }
  function setInputType(o, v) { o.inputType = v; }
  function setPath(o, v) { o.path = v; }
  function setKey(o, v) { o.key = v; }
  function setValue(o, v) { o.value = v; }
  function setScore(o, v) { o.score = v; }
  function setIdsList(o, v) { o.idsList = v; }
  function idsList(o, v) { o.idsList = v; return o; }
  function pathOf(o, v) { o.path = v; return o; }
  return (function () {
    'use strict';
    function at(calls, place) {
      return calls[place >>> 12][place & 4095];
    }
    // A text list: its length and texts (the first two apart, more in a prototype-less
    // object by place, which keeps those of the list before in the same call).
    function newList() {
      return { count: 0, first: undefined, second: undefined, held: { __proto__: null } };
    }
    // Reads the list whose fields start at fields[a] into `list`; answers where the fields
    // after it start.
    function readList(calls, fields, a, list) {
      var count = fields[a++], j;
      list.count = count;
      if (count < 3) {
        if (count > 0) list.first = at(calls, fields[a]);
        if (count === 2) list.second = at(calls, fields[a + 1]);
        return a + count;
      }
      for (j = fields[a++]; j < count; ++j) list.held[j] = at(calls, fields[a++]);
      return a;
    }
    // Text `j` of a list read by readList.
    function textAt(list, j) {
      if (list.count > 2) return list.held[j];
      return j === 0 ? list.first : list.second;
    }
    // The array of a list read by readList.
    function texts(list, probe) {
      var count = list.count, array, j;
      if (count === 0) return [];
      if (count === 1 && !(0 in probe)) return [list.first];
      if (count === 2 && !(0 in probe) && !(1 in probe)) return [list.first, list.second];
      array = [];
      if (count > 17) {
        for (j = 0; j < count && !(j in probe); ++j);
        if (j === count) {
          setLength(array, count);
          for (j = 0; j < count; ++j) putText(array, j, list.held[j]);
          return array;
        }
      }
      for (j = 0; j < count; ++j) putText(array, j, textAt(list, j));
      if (array.length !== count) setLength(array, count);
      return array;
    }
    // A head: a rule, input type, score and identifiers.
    function newHead() {
      return { ruleId: undefined, inputType: undefined, score: undefined, ids: newList() };
    }
    return {
      result: function (list, index, calls, call, fields, end, ...values) {
        var probe = [], plain = {}, a = 0, mark, head, item, key, value, path = newList(),
          heads = [newHead(), newHead(), newHead(), newHead()], array;
        if (calls === null) calls = { __proto__: null };
        calls[call] = values;
        for (; a < end; ++index) {
          mark = fields[a++];
          head = heads[mark & 3];
          if (mark & 4) {
            head.ruleId = at(calls, fields[a++]);
            head.inputType = at(calls, fields[a++]);
            head.score = at(calls, fields[a++]);
            a = readList(calls, fields, a, head.ids);
          }
          if (mark & 8) a = readList(calls, fields, a, path);
          if (mark & 16) key = at(calls, fields[a++]);
          if (mark & 32) value = at(calls, fields[a++]);
          if (!('ruleId' in plain) && !('inputType' in plain)) {
            array = texts(path, probe);
            if (!('path' in plain) && !('key' in plain) && !('value' in plain) &&
                !('score' in plain)) {
              item = texts(head.ids, probe);
              item = 'idsList' in plain
                ? idsList({ ruleId: head.ruleId, inputType: head.inputType, path: array,
                    key: key, value: value, score: head.score }, item)
                : { ruleId: head.ruleId, inputType: head.inputType, path: array, key: key,
                    value: value, score: head.score, idsList: item };
            } else {
              item = { ruleId: head.ruleId, inputType: head.inputType };
              setPath(item, array);
              setKey(item, key);
              setValue(item, value);
              setScore(item, head.score);
              setIdsList(item, texts(head.ids, probe));
            }
          } else {
            item = {};
            setRuleId(item, head.ruleId);
            setInputType(item, head.inputType);
            setPath(item, texts(path, probe));
            setKey(item, key);
            setValue(item, value);
            setScore(item, head.score);
            setIdsList(item, texts(head.ids, probe));
          }
          putItem(list, index, item);
        }
        return calls;
      },
      comparator: function (list, index, calls, call, fields, end, ...values) {
        var probe = [], plain = {}, a = 0, path = newList(), array;
        if (calls === null) calls = { __proto__: null };
        calls[call] = values;
        for (; a < end; ++index) {
          a = readList(calls, fields, a, path);
          array = texts(path, probe);
          putItem(list, index, 'path' in plain ? pathOf({}, array) : { path: array });
        }
        return calls;
      }
    };
  })();
})())js";

// The store function of `shape` in this env, compiled on the first call.
napi::Result<napi_value> store_function(napi_env env, EnvData& data, Shape shape) {
  if (data.store_result == nullptr || data.store_comparator == nullptr) {
    BINDING_ASSIGN(napi_value pair, napi::run_script(env, kSource));
    BINDING_ASSIGN(napi_value result, napi::get_named(env, pair, "result"));
    BINDING_ASSIGN(napi_value comparator, napi::get_named(env, pair, "comparator"));
    BINDING_ASSIGN(napi_ref result_ref, napi::create_reference(env, result));
    auto comparator_ref = napi::create_reference(env, comparator);
    if (!comparator_ref) {
      napi::delete_reference(env, result_ref);
      return std::move(comparator_ref).error();
    }
    napi::delete_reference(env, data.store_result);
    napi::delete_reference(env, data.store_comparator);
    data.store_result = result_ref;
    data.store_comparator = *comparator_ref;
  }
  return napi::get_reference_value(
      env, shape == Shape::Result ? data.store_result : data.store_comparator);
}

// How many leading keys of `a` and `b` are the same texts at the same places. A view is its
// size and its address and nothing else, so blocks of keys are compared as bytes first.
std::size_t same_places(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  static_assert(std::has_unique_object_representations_v<std::string_view>);
  const std::size_t most = std::min(a.size(), b.size());
  if (a.data() == b.data()) return most;
  constexpr std::size_t kBlock = 8;
  std::size_t shared = 0;
  while (shared + kBlock <= most &&
         std::memcmp(a.data() + shared, b.data() + shared, sizeof(std::string_view) * kBlock) == 0) {
    shared += kBlock;
  }
  while (shared < most && a[shared].data() == b[shared].data() &&
         a[shared].size() == b[shared].size()) {
    ++shared;
  }
  return shared;
}

}  // namespace

napi::Result<napi_value> make_list(napi_env env, std::size_t length) {
  // The first growth of an array takes room for 17 elements.
  constexpr std::size_t kFirstGrowth = 17;
  if (length <= kFirstGrowth || length > UINT32_MAX) return napi::create_array(env, length);
  // Setting the length of an empty array gives it the storage.
  BINDING_ASSIGN(napi_value list, napi::create_array(env, 0));
  BINDING_ASSIGN(napi_value size, napi::create_uint32(env, static_cast<std::uint32_t>(length)));
  BINDING_TRY(napi::set_named(env, list, "length", size));
  return list;
}

Objects::Objects(napi_env env, Shape shape, napi_value list, std::size_t expected_texts)
    : env_(env), shape_(shape), list_(list), strings_(expected_texts), args_(kLeadingArgs) {}

Objects::~Objects() {
  if (holder_ != nullptr) holder_->result_fields.in_use = false;
}

napi::Status Objects::make_room() {
  if (capacity_ == 0) {
    // The first object: the env's array takes the fields unless a list built around this
    // one (a setter that called in again) holds it.
    BINDING_ASSIGN(EnvData * data, EnvData::of(env_));
    if (!data->result_fields.in_use) {
      BINDING_TRY(data->result_fields.get(env_, kSharedFields));
      data->result_fields.in_use = true;
      holder_ = data;
      fields_ = data->result_fields.elements;
      capacity_ = kSharedFields;
    }
  }
  if (size_ >= kFieldsPerCall) {
    BINDING_TRY(store());
  }
  reserve_fields(kObjectFields);
  return {};
}

napi::Result<Index> Objects::value_of_next_call(napi_value v) {
  BINDING_TRY(store());
  return value(v);
}

void Objects::reserve_fields(std::size_t count) {
  if (capacity_ - size_ >= count) return;
  // Past the env's array (a deep path) the fields move to a list of their own, for good.
  const std::size_t capacity = std::max({2 * capacity_, size_ + count, 2 * kObjectFields});
  if (holder_ != nullptr) {
    own_fields_.assign(fields_, fields_ + size_);
    holder_->result_fields.in_use = false;
    holder_ = nullptr;
  }
  own_fields_.resize(capacity);
  fields_ = own_fields_.data();
  capacity_ = capacity;
}

void Objects::long_list(std::span<const Index> indices, std::size_t kept) {
  // With room for the rest of the object's fields, as make_room() made.
  reserve_fields(indices.size() + 2 + kObjectFields);
  fields_[size_++] = static_cast<std::uint32_t>(indices.size());
  fields_[size_++] = static_cast<std::uint32_t>(kept);
  std::copy(indices.begin() + static_cast<std::ptrdiff_t>(kept), indices.end(), fields_ + size_);
  size_ += indices.size() - kept;
}

void Objects::path_list(std::span<const Index> indices) {
  if (indices.size() <= 2) return list(last_.path, indices);
  last_.path = Texts{};
  const std::size_t most = std::min(indices.size(), long_path_.size());
  const std::size_t kept = static_cast<std::size_t>(
      std::mismatch(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(most),
                    long_path_.begin())
          .first -
      indices.begin());
  long_list(indices, kept);
  long_path_.resize(kept);
  long_path_.insert(long_path_.end(), indices.begin() + static_cast<std::ptrdiff_t>(kept),
                    indices.end());
}

napi::Result<std::span<const Index>> Objects::new_path(std::span<const std::string_view> keys) {
  // The keys shared with the path before keep their indices; only the others are looked up.
  const std::size_t shared = same_places(keys, last_path_);
  last_path_ = keys;
  last_indices_.resize(shared);
  for (std::string_view key : keys.subspan(shared)) {
    BINDING_ASSIGN(Index index, text(key));
    last_indices_.push_back(index);
  }
  return std::span<const Index>(last_indices_);
}

napi::Status Objects::finish() {
  if (pending_ == 0 && values_ == 0) return {};
  return store();
}

napi::Status Objects::store() {
  // Past this many calls the places of their values would not fit an Index; a list takes
  // that many calls only past a billion objects or values.
  if (call_ == kMostCalls) sorvane::panic("result objects: too many store calls for one list");
  BINDING_ASSIGN(EnvData * data, EnvData::of(env_));
  if (function_ == nullptr) {
    BINDING_ASSIGN(function_, store_function(env_, *data, shape_));
  }
  napi_value fields = nullptr;
  if (holder_ != nullptr) {
    BINDING_ASSIGN(fields, data->result_fields.get(env_, kSharedFields));
  } else {
    std::uint32_t* elements = nullptr;
    BINDING_ASSIGN(fields, napi::create_uint32_array(env_, size_, &elements));
    std::copy_n(fields_, size_, elements);
  }

  args_[0] = list_;
  BINDING_ASSIGN(args_[1], napi::create_uint32(env_, next_index_));
  if (calls_ == nullptr) {
    BINDING_ASSIGN(args_[2], napi::get_null(env_));
  } else {
    args_[2] = calls_;
  }
  BINDING_ASSIGN(args_[3], napi::create_uint32(env_, call_));
  args_[4] = fields;
  BINDING_ASSIGN(args_[5], napi::create_uint32(env_, static_cast<std::uint32_t>(size_)));
  BINDING_ASSIGN(calls_, napi::call_function(env_, function_, args_));

  ++call_;
  values_ = 0;
  next_index_ += pending_;
  pending_ = 0;
  size_ = 0;
  last_ = Latest{};
  long_path_.clear();
  args_.resize(kLeadingArgs);
  return {};
}

}  // namespace bindings::node::result_objects
