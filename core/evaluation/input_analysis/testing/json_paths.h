// Test helper: the key path every result of a JSON body has, found by the parser alone, to
// compare the table's shared and repeated paths with.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/evaluation/input_analysis/json.h"
#include "json/parser.h"

namespace sorvane::evaluation::input_analysis::testing {

struct ExpectedPaths {
  // Per result, in order: the keys that enclose its text (those of the object holding a key, a
  // value's own key; an operator key's clause ends with the key itself), whole while the paths
  // so far fit the body's key budget, from the first that does not on its last key only.
  std::vector<std::vector<std::string_view>> paths;
  std::size_t cut = 0;  // paths that lost keys
  // False when a result's text is no key or string value of the body.
  bool found = true;
};

inline ExpectedPaths expected_paths(std::string_view body,
                                    std::span<const json::JsonResult> results) {
  using sorvane::json::lexemes::Token;
  using sorvane::json::parser::ItemKind;
  // The enclosing keys of each key and string value, by where its text starts.
  std::map<const char*, std::vector<std::string_view>> enclosing;
  sorvane::json::parser::Parser(
      body, [&](std::span<const Token> stack, ItemKind kind, const Token& token) {
        const std::size_t count = stack.size() - (kind == ItemKind::Key ? 1 : 0);
        enclosing[body.data() + token.byte_start + 1] = json::build_str_path(body, stack, count);
      })
      .parse();
  ExpectedPaths expected;
  std::size_t remaining = json::path_key_budget(body);
  bool spent = false;
  for (const json::JsonResult& result : results) {
    const auto* clause = std::get_if<rules::mongo::QueryClause>(&result);
    const char* text = nullptr;
    if (clause) {
      if (clause->path.empty()) return ExpectedPaths{{}, 0, false};
      text = clause->path.back().data();
    } else {
      text = std::get<json::JsonFinding>(result).value.data();
    }
    const auto at = enclosing.find(text);
    if (at == enclosing.end()) return ExpectedPaths{{}, 0, false};
    std::vector<std::string_view> path = at->second;
    if (clause) path.push_back(clause->path.back());
    if (!spent && path.size() <= remaining) {
      remaining -= path.size();
    } else {
      spent = true;
      if (path.size() > 1) ++expected.cut;
      if (!path.empty()) path = {path.back()};
    }
    expected.paths.push_back(std::move(path));
  }
  return expected;
}

}  // namespace sorvane::evaluation::input_analysis::testing
