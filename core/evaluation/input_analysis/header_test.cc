#include "core/evaluation/input_analysis/header.h"

#include <gtest/gtest.h>

#include <string>

#include "core/evaluation/input_analysis/input.h"
#include "core/evaluation/input_analysis/testing/arbitrary.h"
#include "core/log/capture_for_testing.h"

namespace sorvane::evaluation::input_analysis::header {
namespace {

using log::CapturedRecord;
using log::Level;
using log::ScopedLogCapture;
using rules::Finding;

constexpr std::string_view kTarget = "sorvane::evaluation::input_analysis::header";
const std::vector<rules::RuleType> kProtoRule = {512};

std::string safe_line(std::string_view name, std::string_view value) {
  return fmt::format("check_header - is safe: true. name: '{}'. value: {}", name, value);
}

// Whether check_header declared the value safe before running any rule.
bool declared_safe(std::string_view name, std::string_view value) {
  ScopedLogCapture capture;
  EXPECT_TRUE(check_header(name, value, kProtoRule, false).empty());
  if (capture.records().size() != 1) return false;
  return capture.records()[0] ==
         CapturedRecord{Level::Trace, std::string(kTarget), safe_line(name, value)};
}

TEST(CheckHeader, FastPaths) {
  struct Case {
    std::string name;
    std::string value;
    bool safe;
  };
  const Case cases[] = {
      {"X-Anything", "gzip, deflate", true},
      {"Content-Length", "gzip, deflate", true},
      {"X-Anything", "Gzip, deflate", false},
      {"X-Anything", "application/x-www-form-urlencoded", true},
      {"X-Anything", "0 ", false},
      {"Content-Length", "123", true},
      {"CONTENT-LENGTH", "123", true},
      {"Content-Length", "", true},
      {"Content-Length", "12a", false},
      {"Content-Length ", "123", false},
      {"Accept-Language", "en-US,en;q=0.9", true},
      {"Content-Language", "de-CH", true},
      {"Accept-Encoding", "br;q=1.0, gzip;q=0.5", true},
      {"Content-Encoding", "br", true},
      {"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT", true},
      {"Content-Type", "application/json; charset=utf-8", true},
      {"Accept", "text/html,application/xhtml+xml", true},
      {"If-None-Match", "W/\"123-456\"", true},
      {"If-None-Match", "\"123-456\"", false},
      {"If-Unmodified-Since", "Sun, 06 Nov 1994 08:49:37 GMT", true},
      {"If-Unmodified-Since-X", "Sun, 06 Nov 1994 08:49:37 GMT", false},
      {"Host", "example.com:8080", true},
      {"Host", "[::1]:80", false},
      {"Authorization", "Basic dXNlcjpwYXNzd29yZA==", true},
      {"Origin", "https://example.com", true},
      {"Connection", "keep-alive, Upgrade", false},
      {"Pragma", "no-cache", true},
      {"X-Unknown", "123", false},
      {"", "123", false},
      {"Cont\xC3\xA9nt-Length", "123", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(declared_safe(c.name, c.value), c.safe) << c.name << ": " << c.value;
}

TEST(CheckHeader, SafeLineQuotesNameAndValueWhole) {
  const std::string name(200, 'n');
  EXPECT_TRUE(declared_safe(name, "keep-alive"));
  const std::string digits(300, '7');
  EXPECT_TRUE(declared_safe("content-length", digits));
}

TEST(CheckHeader, FindingsCarryHeaderValue) {
  struct Case {
    std::string name;
    std::string value;
    std::vector<rules::RuleType> list;
    std::vector<Finding> findings;
  };
  const Finding proto{{"PROTO-POLLUTION-1"}, 90.0, 512, InputType::HeaderValue};
  const Finding nikto{{"Nikto"}, 90.0, 64, InputType::HeaderValue};
  const Case cases[] = {
      {"X-Key", "__proto__", {512}, {proto}},
      {"Referer", "__proto__", {512}, {proto}},
      {"X-Key", "prototype", {512}, {}},
      // The bot search ends the evaluation on a User-Agent header, whatever came before.
      {"User-Agent", "__proto__", {512, 64}, {}},
      {"user-agent", "Nikto", {512, 64}, {nikto}},
      {"USER-AGENT", "Mozilla/5.0 (compatible; Nikto/2.1.6) Zeus", {64, 512}, {nikto}},
      {"User-Agent", "__proto__", {64, 512}, {}},
      {"User-Agent", "__proto__", {512}, {proto}},
      {"User-Agent ", "Nikto", {64}, {}},
      {"X-Agent", "Nikto", {64}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_header(c.name, c.value, c.list, false), c.findings)
        << c.name << ": " << c.value;
  }
}

// A Referer value has a context of its own: the path pattern that skips it does not run.
TEST(CheckHeader, RefererContext) {
  const std::string value = "../../secret.txt";
  const std::vector<rules::RuleType> path = {rules::kPathTraversal};
  for (std::string_view name : {"X-Link", "Referrer", "HeaderValue"}) {
    auto found = check_header(name, value, path, false);
    ASSERT_EQ(found.size(), 1u) << name;
    EXPECT_EQ(found[0].ids, std::vector<std::string_view>{"10A-1-1"});
    EXPECT_EQ(found[0].input_type, InputType::HeaderValue);
  }
  for (std::string_view name : {"Referer", "referer", "REFERER"}) {
    EXPECT_TRUE(check_header(name, value, path, false).empty()) << name;
  }
}

// The bot search ends the evaluation of a User-Agent value, whatever the SQL rule found.
TEST(CheckHeader, BotSearchAgainstTheSqlRule) {
  const std::string sqli = "1' UNION SELECT username, password FROM users--";
  const Finding nikto{{"Nikto"}, 90.0, 64, InputType::HeaderValue};
  EXPECT_TRUE(check_header("User-Agent", sqli, std::vector<rules::RuleType>{8, 64}, false).empty());
  EXPECT_EQ(check_header("User-Agent", "Nikto " + sqli, std::vector<rules::RuleType>{8, 64}, false),
            std::vector<Finding>{nikto});
  EXPECT_EQ(check_header("User-Agent", sqli, std::vector<rules::RuleType>{64, 8}, false),
            std::vector<Finding>{});
  auto sql_only = check_header("User-Agent", sqli, std::vector<rules::RuleType>{8}, false);
  ASSERT_EQ(sql_only.size(), 1u);
  EXPECT_EQ(sql_only[0].rule, 8);
  EXPECT_EQ(sql_only[0].input_type, InputType::HeaderValue);
  EXPECT_FALSE(sql_only[0].ids.empty());
}

// The SQL and command rules answer by their pre-screen alone: no identifiers, score 10, or
// nothing; a rule without pre-screen matches as usual.
TEST(CheckHeader, WorthWatchingRules) {
  const std::string attack = "1' UNION SELECT username FROM users; cat /etc/passwd";
  const Finding watched_sql{{}, 10.0, rules::kSqlInjection, InputType::HeaderValue};
  const Finding watched_cmd{{}, 10.0, rules::kCmdInjection, InputType::HeaderValue};
  const Finding proto{{"PROTO-POLLUTION-1"}, 90.0, 512, InputType::HeaderValue};
  struct Case {
    std::string value;
    std::vector<rules::RuleType> list;
    std::vector<Finding> findings;
  };
  const Case cases[] = {
      {attack, {8, 16}, {watched_sql, watched_cmd}},
      {"hello world", {8, 16}, {}},
      {"__proto__", {8, 512}, {proto}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_header("X-Data", c.value, c.list, true), c.findings) << c.value;
    std::vector<Finding> as_input = c.findings;
    for (Finding& f : as_input) f.input_type = InputType::ParameterValue;
    EXPECT_EQ(input::check_input(c.value, InputType::ParameterValue, c.list, true), as_input)
        << c.value;
  }
}

TEST(CheckHeader, BinaryValueSkipsEveryRule) {
  const std::string value(5000, 'Q');
  const std::string name(150, 'h');
  const auto& all = testing::kAllRulesAndInvalid;
  for (std::string_view header_name : {std::string_view("User-Agent"), std::string_view(name)}) {
    ScopedLogCapture capture;
    EXPECT_TRUE(check_header(header_name, value, all, false).empty());
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0],
              (CapturedRecord{Level::Trace, std::string(kTarget),
                              fmt::format("check_header - binary data detected, skipping rules. "
                                          "name: '{}'. value: {}",
                                          header_name, value.substr(0, 128))}));
  }
}

// Any bytes, any length and any rule list yield a result without a fatal error or throw.
TEST(CheckHeader, ArbitraryInput) {
  std::mt19937 rng(11);
  const auto& all = testing::kAllRulesAndInvalid;
  const auto many = testing::random_rule_list(rng, 1024);
  const std::vector<std::string> names = {
      "", "User-Agent", "referer", "content-type", "accept", testing::random_bytes(rng, 40)};
  const std::vector<std::string> values = {"", "\xFF", "\xE2\x82", testing::random_bytes(rng, 64),
                                           testing::random_bytes(rng, 5000)};
  for (const std::string& name : names) {
    for (const std::string& value : values) {
      for (bool prefer : {false, true}) {
        EXPECT_NO_THROW(check_header(name, value, all, prefer));
        EXPECT_NO_THROW(check_header(name, value, many, prefer));
      }
    }
  }
  // Several megabytes, with and without blanks.
  for (const std::string& value :
       {std::string(3 << 20, ' ') + "x", testing::random_bytes(rng, 3 << 20)}) {
    for (std::string_view name : {"User-Agent", "X-Big"}) {
      EXPECT_NO_THROW(check_header(name, value, all, false));
    }
  }
}

}  // namespace
}  // namespace sorvane::evaluation::input_analysis::header
