/*
 * Wraps Node-API calls so that each napi_status becomes a Status or Result through check, which
 * callers chain with BINDING_TRY and BINDING_ASSIGN. Most getters and creators go through
 * out_param, which passes the address of a local as the call's last argument and returns it on
 * success. UTF-8 strings are read into a 512-byte stack buffer first, and only longer ones take a
 * length query and a heap copy. A failure ends in throw_binding_error, which clears any pending
 * engine exception and throws an Error coded with the status name; value_or_throw joins the two
 * for callbacks that return a napi_value.
 */
#include "bindings/node/napi.h"

#include <cstring>

#include "bindings/node/support/text_view.h"

namespace bindings::node::napi {
namespace {

// The stack buffer that reads most strings of a request in one call.
constexpr std::size_t kShortString = 512;

// Calls a Node-API function whose last parameter receives the result.
template <class Out, class Fn, class... Args>
Result<Out> out_param(Fn fn, Args... args) {
  // For example, out_param<bool>(napi_is_array, env, value) calls napi_is_array(env, value, &out);
  // `out` is returned only when the status is napi_ok, and otherwise BINDING_TRY returns the
  // error.
  Out out{};
  BINDING_TRY(check(fn(args..., &out)));
  return out;
}

// Calls a Node-API function that reports the data and length of a Buffer or an ArrayBuffer;
// the bytes are borrowed, and no bytes give an empty view.
template <class Fn>
Result<std::string_view> borrowed_bytes(Fn fn, napi_env env, napi_value value) {
  void* data = nullptr;
  std::size_t length = 0;
  BINDING_TRY(check(fn(env, value, &data, &length)));
  // A zero length returns a default view, so a data pointer from an empty buffer is never wrapped.
  if (length == 0) return std::string_view();
  // The view points into memory owned by the JavaScript object; nothing is copied.
  return std::string_view(static_cast<const char*>(data), length);
}

}  // namespace

// Any status other than napi_ok maps through status_from_napi to an error with an empty reason.
Status check(napi_status status) {
  if (status == napi_ok) return {};
  return BindingError{support::status_from_napi(static_cast<int>(status)), {}};
}

// Node-API gives a non-null new.target only when the function was invoked with `new`.
Result<bool> is_construct_call(napi_env env, napi_callback_info info) {
  BINDING_ASSIGN(napi_value new_target, out_param<napi_value>(napi_get_new_target, env, info));
  return new_target != nullptr;
}

Result<ValueType> type_of(napi_env env, napi_value value) {
  napi_valuetype type;
  BINDING_TRY(check(napi_typeof(env, value, &type)));
  return static_cast<ValueType>(type);
}

Result<bool> is_array(napi_env env, napi_value value) {
  return out_param<bool>(napi_is_array, env, value);
}

Result<bool> is_buffer(napi_env env, napi_value value) {
  return out_param<bool>(napi_is_buffer, env, value);
}

Result<bool> instance_of(napi_env env, napi_value object, napi_value constructor) {
  return out_param<bool>(napi_instanceof, env, object, constructor);
}

// A mismatch error names both the expected and the actual type.
Status expect_type(napi_env env, napi_value value, ValueType expected) {
  BINDING_ASSIGN(ValueType actual, type_of(env, value));
  if (actual != expected) return support::type_mismatch_error(expected, actual);
  return {};
}

// No coercion happens here: a number or string fails with a type mismatch, unlike coerce_to_bool.
Result<bool> read_bool(napi_env env, napi_value value) {
  BINDING_TRY(expect_type(env, value, ValueType::Boolean));
  return get_value_bool(env, value);
}

Result<std::string> read_string(napi_env env, napi_value value) {
  BINDING_TRY(expect_type(env, value, ValueType::String));
  return get_value_string_utf8(env, value);
}

Result<bool> get_value_bool(napi_env env, napi_value value) {
  return out_param<bool>(napi_get_value_bool, env, value);
}

Result<std::int64_t> get_value_int64(napi_env env, napi_value value) {
  return out_param<std::int64_t>(napi_get_value_int64, env, value);
}

Result<std::uint32_t> get_value_uint32(napi_env env, napi_value value) {
  return out_param<std::uint32_t>(napi_get_value_uint32, env, value);
}

// Returns the bytes written, which excludes the terminating NUL that Node-API also writes into
// `buffer`.
Result<std::size_t> write_value_string_utf8(napi_env env, napi_value value, char* buffer,
                                            std::size_t size) {
  return out_param<std::size_t>(napi_get_value_string_utf8, env, value, buffer, size);
}

// A null buffer with size 0 makes Node-API report the whole UTF-8 length in bytes, without a
// terminator.
Result<std::size_t> get_value_string_utf8_length(napi_env env, napi_value value) {
  return out_param<std::size_t>(napi_get_value_string_utf8, env, value,
                                static_cast<char*>(nullptr), std::size_t{0});
}

Result<std::size_t> write_value_string_utf16(napi_env env, napi_value value, char16_t* buffer,
                                             std::size_t size) {
  return out_param<std::size_t>(napi_get_value_string_utf16, env, value, buffer, size);
}

Result<std::size_t> get_value_string_utf16_length(napi_env env, napi_value value) {
  return out_param<std::size_t>(napi_get_value_string_utf16, env, value,
                                static_cast<char16_t*>(nullptr), std::size_t{0});
}

// When the stack read holds the whole string, one call is enough. Otherwise the length is queried
// and the string is read again into a heap buffer. For example, a 600-byte string makes the first
// call write 511 bytes; the length query then gives 600, and the second read fills a 601-byte
// buffer that is resized to the 600 bytes copied.
Result<std::string> get_value_string_utf8(napi_env env, napi_value value) {
  char buffer[kShortString];
  BINDING_ASSIGN(std::size_t written, write_value_string_utf8(env, value, buffer, sizeof buffer));
  if (fits_whole(written, sizeof buffer)) return std::string(buffer, written);
  BINDING_ASSIGN(std::size_t length, get_value_string_utf8_length(env, value));
  // The extra byte leaves room for the NUL that Node-API writes; resize(copied) drops it.
  std::string text(length + 1, '\0');
  std::size_t copied = 0;
  BINDING_TRY(check(napi_get_value_string_utf8(env, value, text.data(), text.size(), &copied)));
  text.resize(copied);
  return text;
}

Result<std::uint32_t> get_array_length(napi_env env, napi_value array) {
  return out_param<std::uint32_t>(napi_get_array_length, env, array);
}

Result<napi_value> coerce_to_bool(napi_env env, napi_value value) {
  return out_param<napi_value>(napi_coerce_to_bool, env, value);
}

Result<napi_value> coerce_to_string(napi_env env, napi_value value) {
  return out_param<napi_value>(napi_coerce_to_string, env, value);
}

Result<std::string_view> get_buffer_bytes(napi_env env, napi_value buffer) {
  return borrowed_bytes(napi_get_buffer_info, env, buffer);
}

Result<std::string_view> get_arraybuffer_bytes(napi_env env, napi_value arraybuffer) {
  return borrowed_bytes(napi_get_arraybuffer_info, env, arraybuffer);
}

Result<bool> has_named(napi_env env, napi_value object, const char* name) {
  return out_param<bool>(napi_has_named_property, env, object, name);
}

Result<napi_value> get_named(napi_env env, napi_value object, const char* name) {
  return out_param<napi_value>(napi_get_named_property, env, object, name);
}

Status set_named(napi_env env, napi_value object, const char* name, napi_value value) {
  return check(napi_set_named_property(env, object, name, value));
}

Status set_property(napi_env env, napi_value object, napi_value key, napi_value value) {
  return check(napi_set_property(env, object, key, value));
}

// Assigns through the global Reflect.set, so the returned boolean tells whether the store took
// effect rather than it failing silently. Each lookup is type-checked, so a replaced Reflect or
// set gives a type mismatch instead of a call on a non-function.
Result<bool> set_named_strict(napi_env env, napi_value object, const char* name,
                              napi_value value) {
  BINDING_ASSIGN(napi_value global, get_global(env));
  BINDING_ASSIGN(napi_value reflect, get_named(env, global, "Reflect"));
  BINDING_TRY(expect_type(env, reflect, ValueType::Object));
  BINDING_ASSIGN(napi_value set, get_named(env, reflect, "set"));
  BINDING_TRY(expect_type(env, set, ValueType::Function));
  BINDING_ASSIGN(napi_value key, create_string(env, name));
  const std::array<napi_value, 3> args = {object, key, value};
  napi_value answer = nullptr;
  // Reflect is passed as the receiver, as Reflect.set(object, key, value) would have it.
  BINDING_TRY(check(napi_call_function(env, reflect, set, args.size(), args.data(), &answer)));
  // The answer is coerced before reading, so any value returned by set turns into a boolean
  // instead of failing get_value_bool.
  BINDING_ASSIGN(napi_value stored, coerce_to_bool(env, answer));
  return get_value_bool(env, stored);
}

Result<napi_value> get_element(napi_env env, napi_value array, std::uint32_t index) {
  return out_param<napi_value>(napi_get_element, env, array, index);
}

// The index becomes a number key and is stored with a generic property set.
Status set_element(napi_env env, napi_value array, std::uint32_t index, napi_value value) {
  BINDING_ASSIGN(napi_value key, create_uint32(env, index));
  return set_property(env, array, key, value);
}

Result<napi_value> create_object(napi_env env) {
  return out_param<napi_value>(napi_create_object, env);
}

Result<napi_value> create_array(napi_env env, std::size_t length) {
  return out_param<napi_value>(napi_create_array_with_length, env, length);
}

Result<napi_value> create_string(napi_env env, std::string_view utf8) {
  napi_value result = nullptr;
  // A non-null pointer even for the empty text: a null pointer is rejected.
  const char* data = utf8.empty() ? "" : utf8.data();
  // An ASCII text is the same in Latin-1, which the engine copies without decoding.
  BINDING_TRY(check(support::is_ascii(utf8)
                        ? napi_create_string_latin1(env, data, utf8.size(), &result)
                        : napi_create_string_utf8(env, data, utf8.size(), &result)));
  return result;
}

Result<napi_value> create_int32(napi_env env, std::int32_t value) {
  return out_param<napi_value>(napi_create_int32, env, value);
}

Result<napi_value> create_int64(napi_env env, std::int64_t value) {
  return out_param<napi_value>(napi_create_int64, env, value);
}

Result<napi_value> create_uint32(napi_env env, std::uint32_t value) {
  return out_param<napi_value>(napi_create_uint32, env, value);
}

Result<napi_value> create_double(napi_env env, double value) {
  return out_param<napi_value>(napi_create_double, env, value);
}

// Node-API allocates the buffer's memory and the bytes are copied into it; the copy is skipped for
// empty input, whose data pointer may be null.
Result<napi_value> create_arraybuffer(napi_env env, std::string_view bytes) {
  void* data = nullptr;
  napi_value result = nullptr;
  BINDING_TRY(check(napi_create_arraybuffer(env, bytes.size(), &data, &result)));
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return result;
}

// `length` counts elements, so the ArrayBuffer has length * 4 bytes. `*data` is set only after
// both calls succeed and points into the engine-owned storage that the caller fills through it.
Result<napi_value> create_uint32_array(napi_env env, std::size_t length, std::uint32_t** data) {
  void* bytes = nullptr;
  napi_value buffer = nullptr;
  BINDING_TRY(check(napi_create_arraybuffer(env, length * sizeof(std::uint32_t), &bytes, &buffer)));
  napi_value array = nullptr;
  BINDING_TRY(check(napi_create_typedarray(env, napi_uint32_array, length, buffer, 0, &array)));
  *data = static_cast<std::uint32_t*>(bytes);
  return array;
}

Result<napi_value> get_boolean(napi_env env, bool value) {
  return out_param<napi_value>(napi_get_boolean, env, value);
}

Result<napi_value> get_null(napi_env env) {
  return out_param<napi_value>(napi_get_null, env);
}

Result<napi_value> get_undefined(napi_env env) {
  return out_param<napi_value>(napi_get_undefined, env);
}

Result<napi_value> get_global(napi_env env) {
  return out_param<napi_value>(napi_get_global, env);
}

// The code string comes from status_name(error.status) and the message from the reason; the
// statuses of these final calls are not checked.
void throw_binding_error(napi_env env, const BindingError& error) {
  // A failing call may have left the engine's own exception pending (a property test on
  // undefined, a throwing getter); the BindingError replaces it.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value discarded = nullptr;
    napi_get_and_clear_last_exception(env, &discarded);
  }
  std::string_view code = support::status_name(error.status);
  napi_value code_value = nullptr;
  napi_value message_value = nullptr;
  napi_value error_value = nullptr;
  napi_create_string_utf8(env, code.data(), code.size(), &code_value);
  // An empty reason passes "" so that no null pointer reaches Node-API.
  napi_create_string_utf8(env, error.reason.empty() ? "" : error.reason.data(),
                          error.reason.size(), &message_value);
  napi_create_error(env, code_value, message_value, &error_value);
  napi_throw(env, error_value);
}

Result<napi_value> run_script(napi_env env, std::string_view source) {
  BINDING_ASSIGN(napi_value script, create_string(env, source));
  return out_param<napi_value>(napi_run_script, env, script);
}

Result<napi_value> call_function(napi_env env, napi_value function,
                                 std::span<const napi_value> args) {
  // The function is called with undefined as `this`.
  BINDING_ASSIGN(napi_value receiver, get_undefined(env));
  // An empty span passes a null argument pointer together with a count of 0.
  return out_param<napi_value>(napi_call_function, env, receiver, function, args.size(),
                               args.empty() ? nullptr : args.data());
}

Result<napi_ref> create_reference(napi_env env, napi_value value) {
  // An initial count of 1 keeps the value alive until delete_reference releases it.
  return out_param<napi_ref>(napi_create_reference, env, value, 1u);
}

Result<napi_value> get_reference_value(napi_env env, napi_ref reference) {
  return out_param<napi_value>(napi_get_reference_value, env, reference);
}

void delete_reference(napi_env env, napi_ref reference) {
  // A null reference is ignored, so cleanup code may call this unconditionally.
  if (reference != nullptr) napi_delete_reference(env, reference);
}

Result<void*> get_instance_data(napi_env env) {
  return out_param<void*>(napi_get_instance_data, env);
}

Status set_instance_data(napi_env env, void* data, napi_finalize finalize) {
  // The finalizer gets no hint; it receives only `data`.
  return check(napi_set_instance_data(env, data, finalize, nullptr));
}

// After throwing, this returns nullptr, which a Node-API callback may return while the pending
// exception propagates to the caller.
napi_value value_or_throw(napi_env env, const Result<napi_value>& result) {
  if (result) return *result;
  throw_binding_error(env, result.error());
  return nullptr;
}

}  // namespace bindings::node::napi
