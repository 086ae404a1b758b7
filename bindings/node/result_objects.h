// Result objects stored by a small JavaScript function, compiled once per env.
//
// A property store through Node-API takes the engine's slowest path on every object, which
// made building the results of a body cost many times its analysis. The values of a list
// are created in C++ once each (a text once however often it recurs) and handed to the store
// function as the arguments of its calls; each object is a run of numbers in a Uint32Array
// (the places of its values, and the lengths of its text lists), so that a call stores a few
// thousand objects and no value is passed per property. The function stores them with plain
// assignments into fresh objects and arrays: the engine's fast paths, with the same effects as
// the Node-API stores (a setter on a prototype runs, in the same order). It reads no global,
// so nothing a program changes in its globals reaches it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bindings/node/napi.h"
#include "bindings/node/string_cache.h"

namespace bindings::node {
struct EnvData;
}  // namespace bindings::node

namespace bindings::node::result_objects {

// What each object holds, in store order:
// Result: ruleId, inputType, path, key, value, score, idsList (texts);
// Comparator: path.
enum class Shape : std::uint8_t { Result, Comparator };

// The place of a value among those handed to the store function for one list: the number of
// the call that handed it over (from 0) and its place among that call's values.
using Index = std::uint32_t;
inline constexpr Index kNoIndex = UINT32_MAX;

// A call of the store function takes at most this many new values (its arguments).
inline constexpr int kValueBits = 12;
inline constexpr std::size_t kValuesPerCall = std::size_t{1} << kValueBits;

// A call of the store function takes the objects added before their fields reach this many.
inline constexpr std::size_t kFieldsPerCall = 16384;

// The most fields of an object of either shape without its text lists of more than two texts.
inline constexpr std::size_t kObjectFields = 12;

// A fresh array of `length` holes for a list of that many objects. Past a few elements it
// takes its storage at once: an array made with its length alone has none, and filling it
// grew the storage step by step, leaving each old one to the engine's scavenges.
napi::Result<napi_value> make_list(napi_env env, std::size_t length);

// The heads a call of the store function keeps (see ResultFields).
inline constexpr unsigned kHeads = 4;

// The values of a result object: each an index, the lists as their texts' indices. The rule,
// input type, score and identifiers are its head, which the caller keeps in one of kHeads
// slots: the objects of a text's findings take turns between a few heads.
struct ResultFields {
  unsigned head = 0;  // its slot
  Index rule_id = kNoIndex;
  Index input_type = kNoIndex;
  Index score = kNoIndex;
  std::span<const Index> ids_list;
  std::span<const Index> path;
  Index key = kNoIndex;
  Index value = kNoIndex;
};

// Stores the objects of one list, in order. The values of an object are made first (each
// value may store the objects added before it), then the object is added. Storing runs
// JavaScript (a setter on a prototype), which may detach a Buffer: the texts handed in must be
// the call's own, not borrowed, and stay alive and unchanged until finish().
class Objects {
 public:
  // `expected_texts`: about how many distinct texts the list holds (the string cache's room).
  Objects(napi_env env, Shape shape, napi_value list, std::size_t expected_texts = 0);
  ~Objects();
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  // The index of a text's string, created on its first request.
  napi::Result<Index> text(std::string_view text) {
    // The empty text (the key of every value in a list) needs no lookup.
    if (text.empty() && empty_ != kNoIndex) return empty_;
    return strings_.get(text, [&](std::string_view t) -> napi::Result<Index> {
      BINDING_ASSIGN(Index index, new_text(t));
      if (t.empty()) empty_ = index;
      return index;
    });
  }
  // The index of a new string of a text, made without the string cache; the caller keeps it
  // for reuse.
  napi::Result<Index> new_text(std::string_view text) {
    BINDING_ASSIGN(napi_value string, napi::create_string(env_, text));
    return value(string);
  }
  // The index of a new value (a number, a boolean); the caller keeps it for reuse.
  napi::Result<Index> value(napi_value v) {
    if (values_ == kValuesPerCall) return value_of_next_call(v);
    args_.push_back(v);
    return (call_ << kValueBits) | values_++;
  }
  // The indices of the texts of a key path, valid until the next path. Paths that run deep
  // share most of their keys with the path before: those keep their indices. The keys must
  // stay in place until the next path.
  napi::Result<std::span<const Index>> path(std::span<const std::string_view> keys) {
    // Most paths are empty (values of a list) or the path before (a key and its value).
    if (keys.empty()) {
      last_path_ = keys;
      last_indices_.clear();
      return std::span<const Index>();
    }
    if (keys.data() == last_path_.data() && keys.size() == last_path_.size()) {
      return std::span<const Index>(last_indices_);
    }
    return new_path(keys);
  }
  // Adds a result object (Shape::Result). Its fields begin with a mark: the head's slot (bits
  // 0 and 1), then a bit each for the values that are not those the call had last in that
  // slot (4: the head's rule, input type, score and identifiers), or of the object before in
  // the same call (8: the path, 16: the key, 32: the value); the fields hold only those. A list
  // of at most two texts is the same when its texts are.
  napi::Status add(const ResultFields& object) {
    if (size_ >= kFieldsPerCall || capacity_ - size_ < kObjectFields) {
      BINDING_TRY(make_room());
    }
    const std::size_t mark = size_++;
    std::uint32_t changed = object.head;
    Head& head = last_.heads[object.head];
    if (head.rule_id != object.rule_id || head.input_type != object.input_type ||
        head.score != object.score || !head.ids_list.same(object.ids_list)) {
      changed |= 4;
      head.rule_id = fields_[size_++] = object.rule_id;
      head.input_type = fields_[size_++] = object.input_type;
      head.score = fields_[size_++] = object.score;
      list(head.ids_list, object.ids_list);
    }
    if (!last_.path.same(object.path)) {
      changed |= 8;
      path_list(object.path);
    }
    if (last_.key != object.key) {
      changed |= 16;
      last_.key = fields_[size_++] = object.key;
    }
    if (last_.value != object.value) {
      changed |= 32;
      last_.value = fields_[size_++] = object.value;
    }
    fields_[mark] = changed;
    ++pending_;
    return {};
  }
  // Adds a path object (Shape::Comparator).
  napi::Status add_path(std::span<const Index> path) {
    if (size_ >= kFieldsPerCall || capacity_ - size_ < kObjectFields) {
      BINDING_TRY(make_room());
    }
    path_list(path);
    ++pending_;
    return {};
  }
  // Stores the objects not stored yet.
  napi::Status finish();

 private:
  // A text list as the object before had it: its length and, up to two texts, their indices.
  struct Texts {
    std::uint32_t count = UINT32_MAX;  // none yet
    Index first = kNoIndex;
    Index second = kNoIndex;

    bool same(std::span<const Index> indices) const {
      const std::size_t n = indices.size();
      return n == count && (n == 0 || (indices[0] == first && (n == 1 || indices[1] == second)));
    }
  };
  // A head as this call had it last in its slot.
  struct Head {
    Index rule_id = kNoIndex;
    Index input_type = kNoIndex;
    Index score = kNoIndex;
    Texts ids_list;
  };
  // The heads of this call and the values of its latest object (none at its start).
  struct Latest {
    std::array<Head, kHeads> heads;
    Texts path;
    Index key = kNoIndex;
    Index value = kNoIndex;
  };

  // A text list of the current object: its length, then its texts' indices (room for up to
  // two made already); `latest` takes it when it holds two texts or fewer. A longer list keeps
  // none of the texts of the list before (see long_list).
  void list(Texts& latest, std::span<const Index> indices) {
    const std::size_t count = indices.size();
    if (count > 2) {
      latest = Texts{};
      return long_list(indices, 0);
    }
    std::uint32_t* at = fields_ + size_;
    at[0] = static_cast<std::uint32_t>(count);
    latest.count = static_cast<std::uint32_t>(count);
    if (count > 0) at[1] = latest.first = indices[0];
    if (count > 1) at[2] = latest.second = indices[1];
    size_ += count + 1;
  }
  // A list of more than two texts: its length, how many leading texts it keeps of the list
  // before in the same list object of the call, and the indices of the others.
  void long_list(std::span<const Index> indices, std::size_t kept);
  // list() of the current object's path. A path that runs deeper than the long path before it
  // in the call keeps that path's texts.
  void path_list(std::span<const Index> indices);
  // Before an object: stores the objects of a complete call, and makes room for the fields.
  napi::Status make_room();
  // value() past the call's share of new values: the objects added go first.
  napi::Result<Index> value_of_next_call(napi_value v);
  // path() of a path that is not the path before.
  napi::Result<std::span<const Index>> new_path(std::span<const std::string_view> keys);
  // Room for `count` more fields.
  void reserve_fields(std::size_t count);
  // Hands the new values and the objects added to the store function.
  napi::Status store();

  napi_env env_;
  Shape shape_;
  napi_value list_;
  napi_value function_ = nullptr;
  napi_value calls_ = nullptr;    // the values of the calls so far, by call (null before the first)
  Index call_ = 0;                // the number of the next call
  std::uint32_t values_ = 0;      // the new values of the next call
  std::uint32_t next_index_ = 0;  // list index of the first object not stored yet
  std::uint32_t pending_ = 0;     // objects added and not stored yet
  Latest last_;
  Index empty_ = kNoIndex;  // the empty text's
  StringCache strings_;
  std::vector<napi_value> args_;  // the call's leading arguments, then the new values
  // The fields of the next call: the first `size_` of `capacity_` are written. They lie in
  // the env's kept array while the list holds it (from its first object on, unless a list
  // built around it holds it), otherwise in a list of their own.
  std::uint32_t* fields_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  EnvData* holder_ = nullptr;  // the env's data while the list holds its array
  std::vector<std::uint32_t> own_fields_;
  std::span<const std::string_view> last_path_;  // the path before
  std::vector<Index> last_indices_;          // and its indices
  std::vector<Index> long_path_;             // the call's latest path of more than two texts
};

}  // namespace bindings::node::result_objects
