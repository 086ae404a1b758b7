/*
 * Screens one input text for reflected cross-site scripting with an XssMatcher that init builds
 * into the rule's config and get_matches reads back. get_matches first runs the character gate. A
 * text of at most kShortInputLength bytes must also hold one of SHORT_VECTORS. JavaScript escapes
 * and then HTML references are decoded when the characters suggest them, and only then does the
 * search run. score maps the levels of the matches to 0, 10 or 90.
 */
#include "core/evaluation/rules/reflected_xss/reflected_xss.h"

#include <memory>
#include <string>

#include "core/evaluation/rules/reflected_xss/html_unescape.h"
#include "core/evaluation/rules/reflected_xss/js_escape.h"
#include "core/evaluation/rules/reflected_xss/matcher.h"

namespace sorvane::evaluation::rules::reflected_xss {

// Keywords a short text must hold to have any match; both the automaton below and the matcher
// built in init take this list.
const std::array<std::string_view, 97> SHORT_VECTORS = {
    "__proto__", "<script", "\\u", "alert", "attachEvent", "Browser.msgBox", "confirm",
    "constructor", "console", "data:", "eval", "function", "hash", "javascript:", "onabort",
    "onafterprint", "onbeforeprint", "onbeforeunload", "onblur", "onbounce", "oncanplay",
    "oncanplaythrough", "onchange", "onclick", "oncontextmenu", "oncopy", "oncuechange", "oncut",
    "ondblclick", "ondrag", "ondragend", "ondragenter", "ondragleave", "ondragover",
    "ondragstart", "ondurationchange", "onemptied", "onended", "onerror", "onfinish", "onfocus",
    "onhashchange", "oninput", "oninvalid", "onkeydown", "onkeypress", "onkeyup", "onload",
    "onloadeddata", "onloadedmetadata", "onloadstart", "onmessage", "onmousedown", "onmousemove",
    "onmouseout", "onmouseover", "onmouseup", "onmousewheel", "onoffline", "ononline",
    "onpagehide", "onpageshow", "onpaste", "onpause", "onplay", "onplaying", "onpopstate",
    "onprogress", "onratechange", "onreset", "onresize", "onscroll", "onsearch", "onseeked",
    "onseeking", "onselect", "onshow", "onstalled", "onstart", "onstorage", "onsubmit",
    "onsuspend", "ontimeupdate", "ontoggle", "onunload", "onvolumechange", "onwaiting",
    "onwheel", "open", "print", "prompt", "setTimeout", "setInterval", "setImmediate",
    "showmodaldialog", "substring", "vbscript:"
};

const text::AhoCorasick& short_vectors_automaton() {
  static const text::AhoCorasick automaton(SHORT_VECTORS, text::MatchKind::Standard, true);
  return automaton;
}

std::optional<RuleConfig> ReflectedXss::init() const {
  // The config holds the matcher through a shared_ptr to const, so every copy of the config shares
  // one immutable matcher.
  return RuleConfig{rule_config::ReflectedXss{
      std::make_shared<const XssMatcher>(XSS_PATTERN_DEFS, SHORT_VECTORS)}};
}

namespace {

// Character gate: a character of class 0x80 and one that is neither a letter, a digit nor a
// blank.
bool character_gate(const InputTraits& traits) {
  namespace it = text::char_classes;
  return traits.has_flag(it::kMarkupSpecial) && traits.has_flag(it::kNonAscii | it::kOther);
}

const XssMatcher& matcher_of(const RuleConfig& config) {
  const auto& matcher = config.expect<rule_config::ReflectedXss>().matcher;
  // A config whose ReflectedXss variant carries no matcher stops here with "bad RuleConfig".
  if (!matcher) panic("bad RuleConfig");
  return *matcher;
}

// The decoders' triggers read, like every character pre-filter of the matcher, the character
// set of the undecoded input.
bool js_escapes_may_occur(const InputTraits& traits) {
  return traits.has_char('\\') && (traits.has_char('u') || traits.has_char('x'));
}
bool html_references_may_occur(const InputTraits& traits) {
  return traits.has_char('&') && (traits.has_char('#') || traits.has_char(';'));
}
bool may_decode(const InputTraits& traits) {
  return js_escapes_may_occur(traits) || html_references_may_occur(traits);
}

// The decoders, then the matcher, for a text that triggers a decoder.
[[gnu::noinline]] void decode_and_match(const XssMatcher& matcher, std::string_view text,
                                        const InputTraits& traits,
                                        std::vector<PatternMatch>& matches) {
  // decoded may end up a view into js or html, so both optionals must live until get_matches
  // returns; a decoder that returns nothing leaves decoded as it was.
  std::string_view decoded = text;
  std::optional<std::string> js;
  if (js_escapes_may_occur(traits) && text.size() >= 4) {
    js = js_escape::unescape_js(decoded);
    if (js) decoded = *js;
  }
  std::optional<std::string> html;
  // The HTML decoder reads the JavaScript decoder's output, so a JavaScript escape spelt with HTML
  // references is not decoded a second time.
  if (html_references_may_occur(traits)) {
    html = html_unescape::unescape_html(decoded);
    if (html) decoded = *html;
  }
  // traits still describe the undecoded text, so the matcher's character pre-filters can reject
  // decoded characters the input lacked: "&#60;" decodes to a "<" that the traits do not hold.
  matcher.get_matches(decoded, traits, matches);
}

// get_matches for a short text that passed the character gate, whose first short vector is
// `vector`.
[[gnu::noinline]] void short_text_matches(const RuleConfig& config, std::string_view text,
                                          const InputTraits& traits,
                                          std::vector<PatternMatch>& matches,
                                          const text::AcMatch& vector) {
  const XssMatcher& matcher = matcher_of(config);
  // Decoding can move or remove the vector, so a decodable text skips the first-hit shortcut
  // below.
  if (may_decode(traits)) {
    decode_and_match(matcher, text, traits, matches);
    return;
  }
  // A text that starts with its first short vector: the keyword search may know its first
  // hit from the vector alone.
  if (vector.start == 0) {
    // With a known first hit for this vector, the keyword search starts from it instead of from
    // the beginning; the randomized test checks that both give the same answer.
    if (const auto first_hit = matcher.first_hit_after_prefix(vector.pattern)) {
      matcher.get_matches(text, traits, matches, *first_hit);
      return;
    }
  }
  matcher.get_matches(text, traits, matches);
}

}  // namespace

// Callers may run the gate before get_matches to skip rejected texts; get_matches runs it again
// because they need not.
FirstTraitTest ReflectedXss::first_trait_test() const { return &character_gate; }

void ReflectedXss::get_matches(const RuleConfig& config, std::string_view text,
                               const InputTraits& traits,
                               std::vector<PatternMatch>& matches) const {
  if (!character_gate(traits)) return;
  if (text.size() <= kShortInputLength) {
    // A short text has no matches without a short vector.
    if (const auto vector = short_vectors_automaton().first_end(text)) {
      short_text_matches(config, text, traits, matches, *vector);
    }
    return;
  }
  const XssMatcher& matcher = matcher_of(config);
  if (may_decode(traits)) {
    decode_and_match(matcher, text, traits, matches);
  } else {
    matcher.get_matches(text, traits, matches);
  }
}

// Levels from 4 up are ignored. Level 2 scores 90 only beside a level 0 or 1 match, else 10: {0,
// 2} gives 90 and {2, 2} gives 10. Level 1 without a higher level gives 10, and level 0 alone or
// no match gives 0.
double ReflectedXss::score(const std::vector<PatternMatch>& matches) const {
  std::size_t counts[4] = {0, 0, 0, 0};
  for (const PatternMatch& m : matches) {
    if (m.level < 4) ++counts[m.level];
  }
  if (counts[3] > 0) return 90.0;
  if (counts[2] > 0) return counts[0] == 0 && counts[1] == 0 ? 10.0 : 90.0;
  if (counts[1] > 0) return 10.0;
  return 0.0;
}

const ReflectedXss& instance() {
  static const ReflectedXss rule;
  return rule;
}

}  // namespace sorvane::evaluation::rules::reflected_xss
