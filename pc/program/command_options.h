#pragma once
// A program's command line as GNU programs read it (getopt_long): long options first, each
// --name, --name VALUE or --name=VALUE (or an unambiguous abbreviation of the name), ended by the
// first word that is not an option or by --; the words after them are the operands.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class OptionValue {
  kNone,      // --name
  kRequired,  // --name VALUE or --name=VALUE
  kOptional,  // --name, --name=VALUE, or --name VALUE when the next word passes takesNextWord
};

struct OptionRule {
  std::string_view name;  // without the leading --
  OptionValue value = OptionValue::kNone;
  // For kOptional: whether the word after the option is its value rather than an operand.
  bool (*takesNextWord)(std::string_view word) = nullptr;
};

struct FoundOption {
  std::size_t rule = 0;  // index into the rules
  std::optional<std::string> value;
};

struct ParsedCommandLine {
  std::vector<FoundOption> options;  // in the order given
  std::vector<std::string> operands;
  std::string refusal;  // one line saying what is wrong; empty when the command line is good
};

// Reads the words after the program's name against the rules.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words, std::span<const OptionRule> rules);

}  // namespace pc
