/*
 * Checks the reflected XSS rule's registry shape and a fixed table of inputs around its gates and
 * decoders. A seeded random run compares it with a plain reference version of get_matches that has
 * no first-hit shortcut. Further tests cover configurations that must fail and the score table.
 * Every test shares one config built from instance().init() and derives traits with
 * compute_input_traits(text, 9).
 */
#include "core/evaluation/rules/reflected_xss/reflected_xss.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "core/evaluation/rules/reflected_xss/html_unescape.h"
#include "core/evaluation/rules/reflected_xss/js_escape.h"
#include "core/evaluation/rules/reflected_xss/matcher.h"
#include "core/evaluation/rules/reflected_xss/matches_for_testing.h"
#include "core/fatal_error.h"
#include "core/evaluation/rules/rule_testing.h"

namespace sorvane::evaluation::rules::reflected_xss {
namespace {

// Built once and shared by every test, so the matcher is constructed a single time.
const RuleConfig& config() {
  static const RuleConfig c = *instance().init();
  return c;
}

std::optional<std::vector<PatternMatch>> matches_of(std::string_view text) {
  return rules::testing::matches_of(instance(), config(), text, compute_input_traits(text, 9));
}

TEST(XssRule, RuleShape) {
  // Index 2 and variant 4 pin the rule's slot in the registry and in RuleConfig; moving either
  // breaks these checks.
  EXPECT_EQ(instance().get_index(), 2);
  EXPECT_EQ(config().variant_index(), 4u);
  EXPECT_NE(config().expect<rule_config::ReflectedXss>().matcher, nullptr);
  EXPECT_FALSE(instance().implements_worth_watching());
  struct TypeCase {
    InputType type;
    bool applies;
  };
  for (const TypeCase& c : {TypeCase{InputType::JsonValue, true},
                            TypeCase{InputType::ParameterKey, true},
                            TypeCase{InputType::ParameterValue, true},
                            TypeCase{InputType::UriPath, true},
                            TypeCase{InputType::UrlParameter, true},
                            TypeCase{InputType::XmlValue, true},
                            TypeCase{InputType::HeaderValue, false},
                            TypeCase{InputType::CookieValue, false},
                            TypeCase{InputType::JsonKey, false},
                            TypeCase{InputType::RawBody, false}}) {
    EXPECT_EQ(instance().applies_to_input_type(c.type), c.applies) << static_cast<int>(c.type);
  }
  // The list must stay at 97 distinct, non-empty entries, the size its array is declared with.
  EXPECT_EQ(SHORT_VECTORS.size(), 97u);
  const std::set<std::string_view> distinct(SHORT_VECTORS.begin(), SHORT_VECTORS.end());
  EXPECT_EQ(distinct.size(), SHORT_VECTORS.size());
  EXPECT_EQ(distinct.count(""), 0u);
}

TEST(XssRule, GatesAndDecoding) {
  struct Case {
    std::string text;
    std::vector<PatternMatch> matches;  // empty: none
  };
  // An empty list expects no match at all, whichever step rejects the text.
  const Case cases[] = {
      {"hello world", {}},
      {"<script>", {m("PIDS-XSS-38A", 3)}},
      {"<SCRIPT>", {m("PIDS-XSS-38A", 3)}},
      {"onclick=alert(1)", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"ONCLICK = 1; more text here", {m("BAD-EVENT_HANDLERS-1", 3)}},
      // Short inputs need a short vector: 16 bytes are short, 17 are not.
      {"{}.\")//", {}},
      {"{}.\")//abcdefghij", {m("ANGULAR-CONTEXT-BREAK", 3)}},
      {"<iframe>12345678", {}},
      {"<iframe>123456789", {m("PIDS-XSS-38A", 3)}},
      // Any one short vector opens the gate.
      {"onabort=1", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"oncut=1", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"onfocus=1", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"onload=1", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"onwaiting=1", {m("BAD-EVENT_HANDLERS-1", 3)}},
      // JavaScript escapes, then HTML references.
      {"\\x6fnclick=alert(1)", {m("BAD-EVENT_HANDLERS-1", 3)}},
      {"\\u0061lert(1)", {m("BAD-JS-FUNCTION-CALL", 3)}},
      {"x<&#115;cript> and more", {m("PIDS-XSS-38A", 3)}},
      {"x=&#97;lert(1) more", {m("BAD-JS-FUNCTION-CALL", 3)}},
      // The HTML decoder runs second: its output is not JavaScript-decoded.
      {"&#92;x61lert(1) and more", {}},
      // Pre-filters read the undecoded input: it holds no "<", or no parenthesis.
      {"&#60;script&#62; and more words", {}},
      {"x=&#97;lert&lpar;1&rpar; more", {}},
      {"x.constructor.prototype(1)", {m("QUENLITH-XSS-KEYWORDS-2", 3)}},
  };
  for (const Case& c : cases) {
    expect_matches_of(c.text, matches_of(c.text), c.matches);
  }
}

// The rule as written: the character gate, the short-vector test of a short text, the
// decoders, then the matcher searching from the start.
std::optional<std::vector<PatternMatch>> plain_matches_of(std::string_view text) {
  // Mirrors the rule step by step, but decoded is an owned copy that each decoder replaces, and
  // the search always starts at the beginning.
  const InputTraits traits = compute_input_traits(text, 9);
  namespace it = text::char_classes;
  if (!traits.has_flag(it::kMarkupSpecial) || !traits.has_flag(it::kNonAscii | it::kOther)) {
    return std::nullopt;
  }
  // is_match only asks whether any vector occurs, where the rule uses first_end to feed its
  // shortcut.
  if (text.size() <= kShortInputLength && !short_vectors_automaton().is_match(text)) {
    return std::nullopt;
  }
  std::string decoded(text);
  if (traits.has_char('\\') && (traits.has_char('u') || traits.has_char('x')) &&
      text.size() >= 4) {
    if (auto js = js_escape::unescape_js(decoded)) decoded = *js;
  }
  if (traits.has_char('&') && (traits.has_char('#') || traits.has_char(';'))) {
    if (auto html = html_unescape::unescape_html(decoded)) decoded = *html;
  }
  // A matcher of its own, apart from the one in the shared config.
  static const XssMatcher matcher;
  return matcher.get_matches(decoded, traits);
}

// Short texts that start with a short vector take the keyword search's first hit from the
// vector: random texts that start with a vector (in random case) or a token, of lengths
// around the short limit, answer as the rule as written.
TEST(XssRule, ShortTextsAnswerAsTheRuleAsWritten) {
  const std::vector<std::string> tokens = {
      "(", ")", "1", "23", "=", "<", ">", "'", "\"", " ", "x", ".", ":", "/", "[", "`", "+",
      "__", "proto", "eval", "alert", "script", "on", "load", "error", "\\u0061", "&#60;", "=>{",
      "\xC3\xA9"};
  // The fixed seed makes the 40000 texts the same on every run, so a failing text printed by the
  // assertion can be reproduced.
  std::mt19937 rng(31);
  const XssMatcher& matcher = *config().expect<rule_config::ReflectedXss>().matcher;
  std::size_t found = 0;
  std::size_t known_first_hits = 0;  // short texts that start with a vector of known first hit
  for (int n = 0; n < 40000; ++n) {
    std::string text;
    // Three texts in four start with a random vector, each lowercase letter of it upper-cased with
    // a one-in-three chance; the fourth starts empty.
    if (n % 4 != 0) {
      std::string vector(SHORT_VECTORS[rng() % SHORT_VECTORS.size()]);
      for (char& c : vector) {
        if (rng() % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      text = vector;
    }
    // Lengths run from 1 to kShortInputLength + 4, on both sides of the short limit; a multi-byte
    // token can overshoot the length, and a long vector may already exceed it.
    const std::size_t length = 1 + rng() % (kShortInputLength + 4);
    while (text.size() < length) text += tokens[rng() % tokens.size()];
    const auto expected = plain_matches_of(text);
    // The whole optional is compared, so a nullopt on one side and an empty list on the other
    // count as different.
    ASSERT_EQ(matches_of(text), expected) << text;
    found += expected.has_value();
    const auto vector = short_vectors_automaton().first_end(text);
    // Counts short texts on which the rule takes the first-hit shortcut, the path this test exists
    // to cover.
    known_first_hits += text.size() <= kShortInputLength && vector && vector->start == 0 &&
                        matcher.first_hit_after_prefix(vector->pattern) != nullptr;
  }
  // These floors make sure the random texts reach both matches and the shortcut, so the equality
  // above is not met only by texts without matches.
  EXPECT_GT(found, 1000u);
  EXPECT_GT(known_first_hits, 10000u);
}

TEST(XssRule, OtherRulesConfigurationIsFatal) {
  const RuleConfig other{rule_config::MethodTampering{}};
  const std::string text = "<script>";
  const InputTraits traits = compute_input_traits(text, 9);
  // A config of another rule's variant fails with FatalError "bad RuleConfig", as does a
  // ReflectedXss config without a matcher.
  EXPECT_THAT([&] { rules::testing::matches_of(instance(), other, text, traits); },
              ::testing::ThrowsMessage<FatalError>(::testing::StrEq("bad RuleConfig")));
  const RuleConfig empty{rule_config::ReflectedXss{}};
  EXPECT_THAT([&] { rules::testing::matches_of(instance(), empty, text, traits); },
              ::testing::ThrowsMessage<FatalError>(::testing::StrEq("bad RuleConfig")));
}

TEST(XssRule, Score) {
  struct Case {
    std::vector<std::uint8_t> levels;
    double score;
  };
  // E.g. {1, 2}: counts[1] and counts[2] are both 1, so level 2 has company and scores 90, while
  // {2, 2} has none and scores 10.
  const Case cases[] = {
      {{3}, 90.0}, {{2, 2}, 10.0}, {{0, 2}, 90.0}, {{1, 2}, 90.0},
      {{1}, 10.0}, {{0}, 0.0},     {{}, 0.0},      {{0, 0, 3}, 90.0},
  };
  for (const Case& c : cases) {
    std::vector<PatternMatch> matches;
    for (std::uint8_t level : c.levels) matches.push_back(m("X", level));
    // Only the level of each match affects the score; the id "X" is arbitrary.
    EXPECT_EQ(instance().score(matches), c.score) << ::testing::PrintToString(c.levels);
  }
}

}  // namespace
}  // namespace sorvane::evaluation::rules::reflected_xss
