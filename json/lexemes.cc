/*
 * Holds the out-of-line parts of the JSON lexer: the long and escaped tails of string scans, the
 * error tokens and the names used in debug text. The header's inline scans hand off here when a
 * plain run outlasts its first sixteen bytes, or when a string meets a byte that is not plain.
 * string_rest then steps through escapes and multi-byte characters, adding their extra bytes to
 * `extra_`. Every error goes through invalid(), which sets finished_, so advance() answers null
 * from then on.
 */
#include "json/lexemes.h"

#include <cstdint>

#include <fmt/format.h>

namespace sorvane::json::lexemes {
namespace {

constexpr std::string_view kUnexpectedEnd = "Unexpected end of JSON input";
constexpr std::string_view kInvalidUnicodeEscape = "Invalid Unicode escape sequence";

using detail::is_digit;

bool is_hex_digit(unsigned char b) {
  return is_digit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the character at `pos`: a well-formed UTF-8 sequence, or one stray byte.
std::size_t char_length_at(const unsigned char* s, std::size_t n, std::size_t pos) {
  const unsigned char lead = s[pos];
  // A lead byte below 0xC0 (ASCII or a stray continuation byte) gives 1; up to 0xDF gives 2, up to
  // 0xEF 3, up to 0xF7 4, and anything above gives 1.
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  // A sequence cut off by the end of the text, or one with a byte that is not a continuation,
  // counts its lead as one stray byte: 0xC3 followed by 'A' gives 1, and 'A' is read next.
  if (length == 1 || pos + length > n) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(s[pos + i])) return 1;
  }
  return length;
}

}  // namespace

namespace detail {

std::size_t long_plain_run_end(const unsigned char* s, std::size_t p, std::size_t n) {
#if defined(__SSE2__)
  for (; p + 16 <= n; p += 16) {
    if (const unsigned stops = unplain_mask16(s + p)) {
      // The lowest set bit marks the first stopping byte of the block.
      return p + static_cast<std::size_t>(std::countr_zero(stops));
    }
  }
#else
  for (; p + 8 <= n; p += 8) {
    if (const std::uint64_t stops = unplain_bytes(s + p)) {
      // The stop bit of byte i is bit 8i+7, so dividing by 8 gives i: bit 23 means byte 2.
      return p + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    }
  }
#endif
  while (p < n && kPlainStringByte[s[p]]) ++p;
  return p;
}

StringRest string_rest(const unsigned char* s, std::size_t n, std::size_t p, std::size_t extra) {
  for (;;) {
    if (p >= n) return {p, extra, StringEnd::TextEnds};
    const unsigned char b = s[p];
    if (b == '"') return {p + 1, extra, StringEnd::Closed};
    if (b < 0x20) return {p, extra, StringEnd::BadCharacter};
    // Each pass starts at a byte that is not plain, because the end of each pass skips the plain
    // run. Non-ASCII characters add their bytes past the first to `extra`.
    if (b >= 0x80) {
      const std::size_t length = char_length_at(s, n, p);
      p += length;
      extra += length - 1;
    } else {
      // Backslash.
      ++p;
      if (p >= n) return {p, extra, StringEnd::TextEnds};
      switch (s[p]) {
        case '"':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          ++p;
          break;
        case 'u':
          ++p;
          for (int i = 0; i < 4; ++i, ++p) {
            if (p >= n) return {p, extra, StringEnd::TextEnds};
            // BadHexDigit points at the offending byte, not at the 'u'.
            if (!is_hex_digit(s[p])) return {p, extra, StringEnd::BadHexDigit};
          }
          break;
        default:
          // Any other escape letter is a bad character at that letter.
          return {p, extra, StringEnd::BadCharacter};
      }
    }
    // A run that ends at once (escapes in a row) costs one look.
    if (p < n && kPlainStringByte[s[p]]) p = plain_run_end(s, p, n);
  }
}

}  // namespace detail

std::string_view token_type_name(TokenType type) {
  switch (type) {
    case TokenType::OpenBrace: return "OpenBrace";
    case TokenType::CloseBrace: return "CloseBrace";
    case TokenType::OpenBracket: return "OpenBracket";
    case TokenType::CloseBracket: return "CloseBracket";
    case TokenType::Colon: return "Colon";
    case TokenType::Comma: return "Comma";
    case TokenType::True: return "True";
    case TokenType::False: return "False";
    case TokenType::Null: return "Null";
    case TokenType::String: return "String";
    case TokenType::Number: return "Number";
    case TokenType::Invalid: return "Invalid";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::string debug_text(const Token& token) {
  std::string id(token_type_name(token.id));
  // Only Invalid tokens carry a message.
  if (token.id == TokenType::Invalid) id += fmt::format("(\"{}\")", token.message);
  return fmt::format("Token {{ id: {}, start: {}, end: {}, byte_start: {}, byte_end: {} }}", id,
                     token.start, token.end, token.byte_start, token.byte_end);
}

std::size_t Lexer::char_length_at(std::size_t pos) const {
  return lexemes::char_length_at(bytes(), text_.size(), pos);
}

const Token* Lexer::invalid(std::string message) {
  // Once finished_ is set, later calls to advance() answer null and next() answers nothing. The
  // token spans from the mark to the cursor.
  finished_ = true;
  current_.message = std::move(message);
  return token(TokenType::Invalid);
}

const Token* Lexer::unexpected_character() {
  const std::size_t length = char_length_at(pos_);
  const std::string_view character = text_.substr(pos_, length);
  pos_ += length;
  extra_ += length - 1;
  // The position is counted after the character is consumed: for "[x" the message reads position
  // 2.
  return invalid(
      fmt::format("Unexpected token {} in JSON at position {}", character, pos_ - extra_));
}

const Token* Lexer::unexpected_end() { return invalid(std::string(kUnexpectedEnd)); }

std::optional<Token> Lexer::next() {
  // The token is copied, because advance() reuses current_ on its next call.
  if (const Token* token = advance()) return *token;
  return std::nullopt;
}

// The rest of a string from `p`, the first byte that is not plain.
const Token* Lexer::lex_string_rest(std::size_t p) {
  // Starts from the current `extra_` so that characters already counted carry through.
  const detail::StringRest rest = detail::string_rest(bytes(), text_.size(), p, extra_);
  pos_ = rest.pos;
  extra_ = rest.extra;
  switch (rest.end) {
    case detail::StringEnd::Closed: return token(TokenType::String);
    case detail::StringEnd::TextEnds: return unexpected_end();
    case detail::StringEnd::BadCharacter: return unexpected_character();
    case detail::StringEnd::BadHexDigit: return invalid(std::string(kInvalidUnicodeEscape));
  }
  // Reached only for a value outside the StringEnd enumerators.
  return unexpected_end();
}

// Reached only when the whole word is not at the cursor, since read_scalar tries that first. It
// matches letter by letter so the error names the first mismatch: "trUe" reports an unexpected
// token U, and "tru" at the end of the text reports an unexpected end.
const Token* Lexer::lex_literal(unsigned char first) {
  const std::string_view word = first == 't' ? "true" : first == 'f' ? "false" : "null";
  const TokenType type = first == 't'   ? TokenType::True
                         : first == 'f' ? TokenType::False
                                        : TokenType::Null;
  const std::size_t n = text_.size();
  ++pos_;  // first letter, already matched
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (pos_ >= n) return unexpected_end();
    if (text_[pos_] != word[i]) return unexpected_character();
    ++pos_;
  }
  return token(type);
}

}  // namespace sorvane::json::lexemes
