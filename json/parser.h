// Streaming JSON validator: checks the token sequence against the grammar and reports every
// object key and string value, in document order, with the keys of the enclosing objects.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/fatal_error.h"
#include "json/lexemes.h"
#include "json/parse_error.h"

namespace sorvane::json::parser {

enum class ItemKind : std::uint8_t { Key = 0, Value = 1 };

// The places the tokens of `parse_items`' calls give: characters and bytes, or bytes alone for
// a caller that reads no character position (their `start` and `end` are then unspecified),
// which spares the walk over valid JSON counting them.
enum class Positions : std::uint8_t { CharactersAndBytes, BytesOnly };

// Receives the key stack (String tokens of the enclosing objects' keys, outermost first),
// the kind and the String token. For a key the stack already ends with that key; arrays add
// nothing to it. Called synchronously from inside `parse`, before the next token is read.
using Callback = std::function<void(std::span<const lexemes::Token> key_stack, ItemKind kind,
                                    const lexemes::Token& token)>;

// Validates the whole text, calling `on_item` as a `Callback` is called; absent on success,
// else the first error. Calls made before an error stand. Builds no tree and decodes nothing:
// memory grows only with the nesting depth. Nesting is tracked with explicit stacks, never by
// recursion. A caller that names its callback's type has it inlined into the token loop.
template <Positions kPositions = Positions::CharactersAndBytes, typename OnItem>
std::optional<parse_error::ParseError> parse_items(std::string_view text, OnItem&& on_item);

class Parser {
 public:
  // An empty callback validates only.
  Parser(std::string_view text, Callback callback)
      : text_(text), callback_(callback ? std::move(callback) : [](auto, auto, const auto&) {}) {}

  // Validates the whole text; absent on success, else the first error. Callbacks made before
  // an error stand. Each call starts over from the beginning of the text.
  std::optional<parse_error::ParseError> parse();

 private:
  std::string_view text_;
  Callback callback_;
};

namespace detail {

enum class State : std::uint8_t {
  ExpectAtom,
  ObjectKeyOrClose,
  ObjectAfterKey,
  ObjectCommaOrClose,
  ObjectNextKey,
  ArrayValueOrClose,
  ArrayCommaOrClose,
  ExpectNothing,
  Failed,
};

inline State pop_back(std::vector<State>& stack) {
  if (stack.empty()) panic("json parser popped an empty stack");
  const State top = stack.back();
  stack.pop_back();
  return top;
}

// What `walk_valid` answers when the whole text is valid JSON.
inline constexpr std::size_t kValid = static_cast<std::size_t>(-1);

// The walk of valid JSON: each token read where the grammar wants it, the byte that starts it
// telling its kind, keys and values reported as the state machine reports them. Answers
// kValid when the whole text is valid JSON; else it stops at the first token (or byte) that
// valid JSON cannot have there and answers the number of calls it made, all of which the state
// machine makes first on that text too. The cursor and the character count live in locals and
// the scans are those of the lexer, so a short string costs a few loads and compares. Inline
// in its caller, where the callback's object is one of the caller's own.
template <Positions kPositions, typename OnItem>
[[gnu::always_inline]] inline std::size_t walk_valid(std::string_view text, OnItem& on_item) {
  using lexemes::Token;
  using lexemes::TokenType;
  namespace scan = lexemes::detail;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = 0;      // the cursor, a byte offset
  std::size_t extra = 0;  // bytes before the cursor past the first of each character
  std::size_t reported = 0;
  // The keys of the enclosing objects are the first `depth` tokens, as in the state machine;
  // the stack holds `key_slots` tokens, kept for reuse.
  std::vector<Token> key_stack;
  std::size_t key_slots = 0;
  std::size_t depth = 0;
  // The innermost open container, and the ones around it, outermost first.
  enum Container : unsigned char { kArray, kObject, kNone };
  Container inner = kNone;
  std::vector<Container> outer;
  Token value;
  value.id = TokenType::String;
  int b = 0;

  // The byte that starts the next token, the blanks before it skipped; -1 at the end.
  auto peek = [&]() -> int {
    if (p < n && s[p] > ' ' && s[p] != 0xEF) return s[p];
    p = scan::skip_blanks(s, n, p, extra);
    return p < n ? s[p] : -1;
  };
  // The same, looking first for the byte `c` right at the cursor, where it nearly always is.
  auto peek_for = [&](unsigned char c) -> int {
    if (p < n && s[p] == c) return c;
    return peek();
  };
  // The String token whose opening quotation mark is at the cursor, into `token`; false when
  // it is not one.
  auto read_string = [&](Token& token) {
    const std::size_t start = p;
    const std::size_t start_extra = extra;
    const std::size_t run_end = scan::plain_run_end(s, p + 1, n);
    if (run_end < n && s[run_end] == '"') {
      p = run_end + 1;
    } else {
      const scan::StringRest rest = scan::string_rest(s, n, run_end, extra);
      if (rest.end != scan::StringEnd::Closed) return false;
      p = rest.pos;
      extra = rest.extra;
    }
    if constexpr (kPositions == Positions::CharactersAndBytes) {
      token.start = start - start_extra;
      token.end = p - extra;
    }
    token.byte_start = start;
    token.byte_end = p;
    return true;
  };
  auto keys = [&] { return std::span<const Token>(key_stack.data(), depth); };
  auto open = [&](Container container) {
    if (inner != kNone) outer.push_back(inner);
    inner = container;
  };

value:
  b = peek();
  if (b == '"') {
    if (!read_string(value)) return reported;
    ++reported;
    on_item(keys(), ItemKind::Value, value);
  } else if (b == '{') {
    ++p;
    if (peek() != '}') {
      open(kObject);
      goto key;
    }
    ++p;
  } else if (b == '[') {
    ++p;
    if (peek() != ']') {
      open(kArray);
      goto value;
    }
    ++p;
  } else if (b == '-' || (b >= '0' && b <= '9')) {
    const scan::NumberEnd end = scan::number_end(s, n, p);
    if (!end.ok) return reported;
    p = end.pos;
  } else if (b == 't' && scan::has_word<4>(s, n, p, "true")) {
    p += 4;
  } else if (b == 'f' && scan::has_word<5>(s, n, p, "false")) {
    p += 5;
  } else if (b == 'n' && scan::has_word<4>(s, n, p, "null")) {
    p += 4;
  } else {
    return reported;
  }

after_value:
  if (inner == kNone) return peek() == -1 ? kValid : reported;
  b = peek_for(',');
  if (b == ',') {
    ++p;
    if (inner == kArray) goto value;
    --depth;
    goto key;
  }
  if (b != (inner == kObject ? '}' : ']')) return reported;
  ++p;
  if (inner == kObject) --depth;
  if (outer.empty()) {
    inner = kNone;
  } else {
    inner = outer.back();
    outer.pop_back();
  }
  goto after_value;

key:
  if (peek_for('"') != '"') return reported;
  {
    if (depth == key_slots) {
      key_stack.emplace_back().id = TokenType::String;
      ++key_slots;
    }
    Token& key = key_stack[depth];
    if (!read_string(key)) return reported;
    ++depth;
    ++reported;
    on_item(keys(), ItemKind::Key, key);
  }
  if (peek_for(':') != ':') return reported;
  ++p;
  goto value;
}

// The state machine over the tokens, for any text.
template <typename OnItem>
std::optional<parse_error::ParseError> run_states(std::string_view text, OnItem& on_item) {
  using lexemes::Token;
  using lexemes::TokenType;
  using parse_error::ParseError;

  lexemes::Lexer lexer(text);
  State state = State::ExpectAtom;
  std::string_view failure;  // message of the Failed state
  std::vector<State> return_stack{State::ExpectNothing};
  // The keys of the enclosing objects are the first `depth` tokens; slots past them are kept
  // for reuse, so a key costs no token construction.
  std::vector<Token> key_stack;
  std::size_t depth = 0;
  bool value_complete = false;
  // Wider than any nesting the text can hold, so the counters never overflow.
  std::int64_t open_braces = 0;
  std::int64_t open_brackets = 0;
  std::size_t token_count = 0;

  auto fail = [&](std::string_view message) {
    state = State::Failed;
    failure = message;
  };
  auto keys = [&] { return std::span<const Token>(key_stack.data(), depth); };
  auto accept_key = [&](const Token& key) {
    if (depth == key_stack.size()) key_stack.emplace_back();
    // A key is a String token: its message stays empty.
    Token& slot = key_stack[depth++];
    slot.id = key.id;
    slot.start = key.start;
    slot.end = key.end;
    slot.byte_start = key.byte_start;
    slot.byte_end = key.byte_end;
    state = State::ObjectAfterKey;
    on_item(keys(), ItemKind::Key, key);
    // The colon that nearly always follows, taken as the ObjectAfterKey state takes it.
    if (lexer.skip_punctuation(':')) {
      ++token_count;
      return_stack.push_back(State::ObjectCommaOrClose);
      state = State::ExpectAtom;
    }
  };
  auto pop_key = [&] {
    if (depth == 0) panic("json parser popped an empty stack");
    --depth;
  };
  // A value is complete: the comma that often follows is taken as the next turn of the loop
  // would take it (the state the value returns to, then the comma there).
  auto complete_value = [&] {
    value_complete = true;
    if (return_stack.empty()) return;
    const State back = return_stack.back();
    if (back == State::ArrayCommaOrClose && lexer.skip_punctuation(',')) {
      state = State::ExpectAtom;  // the array's state stays on the stack for the next value
    } else if (back == State::ObjectCommaOrClose && lexer.skip_punctuation(',')) {
      return_stack.pop_back();
      pop_key();
      state = State::ObjectNextKey;
    } else {
      return;
    }
    value_complete = false;
    ++token_count;
  };

  while (const Token* next = lexer.advance()) {
    const Token& token = *next;
    ++token_count;
    if (token.id == TokenType::Invalid) return ParseError(token.message);
    if (value_complete) {
      value_complete = false;
      state = detail::pop_back(return_stack);
    }
    // A value position inside an array hands the same token on to ExpectAtom.
    bool again = true;
    while (again) {
      again = false;
      switch (state) {
        case State::ExpectAtom:
          switch (token.id) {
            case TokenType::OpenBrace:
              ++open_braces;
              state = State::ObjectKeyOrClose;
              break;
            case TokenType::OpenBracket:
              ++open_brackets;
              state = State::ArrayValueOrClose;
              break;
            case TokenType::String:
              on_item(keys(), ItemKind::Value, token);
              complete_value();
              break;
            case TokenType::True:
            case TokenType::False:
            case TokenType::Null:
            case TokenType::Number:
              complete_value();
              break;
            default:
              return ParseError("unexpected @ ExpectAtom");
          }
          break;
        case State::ObjectKeyOrClose:
          if (token.id == TokenType::CloseBrace) {
            --open_braces;
            complete_value();
          } else if (token.id == TokenType::String) {
            accept_key(token);
          } else {
            fail("key or close brace required");
          }
          break;
        case State::ObjectAfterKey:
          if (token.id == TokenType::Colon) {
            return_stack.push_back(State::ObjectCommaOrClose);
            state = State::ExpectAtom;
          } else {
            fail("missing colon");
          }
          break;
        case State::ObjectCommaOrClose:
          if (token.id == TokenType::CloseBrace) {
            --open_braces;
            pop_key();
            complete_value();
          } else if (token.id == TokenType::Comma) {
            pop_key();
            state = State::ObjectNextKey;
          } else {
            fail("expected comma or right brace");
          }
          break;
        case State::ObjectNextKey:
          if (token.id == TokenType::String) {
            accept_key(token);
          } else {
            fail("missing key");
          }
          break;
        case State::ArrayValueOrClose:
          if (token.id == TokenType::CloseBracket) {
            --open_brackets;
            complete_value();
          } else {
            return_stack.push_back(State::ArrayCommaOrClose);
            state = State::ExpectAtom;
            again = true;
          }
          break;
        case State::ArrayCommaOrClose:
          if (token.id == TokenType::CloseBracket) {
            --open_brackets;
            complete_value();
          } else if (token.id == TokenType::Comma) {
            return_stack.push_back(State::ArrayCommaOrClose);
            state = State::ExpectAtom;
          } else {
            fail("expected comma or right bracket");
          }
          break;
        case State::ExpectNothing:
          return ParseError(lexemes::debug_text(token));
        case State::Failed:
          return ParseError(failure);
      }
    }
  }

  // The input has ended: a pending failure or completed value is dropped, the end checks
  // decide.
  if (return_stack.size() != 1 || return_stack.front() != State::ExpectNothing) {
    return ParseError("final state is not ExpectNothing");
  }
  if (open_braces != 0 || open_brackets != 0) return ParseError("unpaired braces/brackets");
  if (token_count == 0) return ParseError("unexpected end of input");
  return std::nullopt;
}

}  // namespace detail

// Valid JSON takes the walk alone. Other texts are read again by the state machine, which
// decides the error; its first calls, made by the walk already, are not repeated.
template <Positions kPositions, typename OnItem>
std::optional<parse_error::ParseError> parse_items(std::string_view text, OnItem&& on_item) {
  std::size_t reported = detail::walk_valid<kPositions>(text, on_item);
  if (reported == detail::kValid) return std::nullopt;
  auto rest = [&](std::span<const lexemes::Token> key_stack, ItemKind kind,
                  const lexemes::Token& token) {
    if (reported != 0) {
      --reported;
      return;
    }
    on_item(key_stack, kind, token);
  };
  return detail::run_states(text, rest);
}

}  // namespace sorvane::json::parser
