#include "pc/program/command_options.h"

#include <getopt.h>

namespace pc {

namespace {

// getopt_long returns an option's index plus this, clear of every short option character.
constexpr int kFirstOptionCode = 256;
// Stop at the first operand ('+'), and report a missing value as ':' rather than '?'.
constexpr char kGetoptFlags[] = "+:";

int HasArgument(OptionValue value) {
  switch (value) {
    case OptionValue::kNone: return no_argument;
    case OptionValue::kRequired: return required_argument;
    case OptionValue::kOptional: return optional_argument;
  }
  return no_argument;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words, std::span<const OptionRule> rules) {
  // getopt_long wants writable, NUL-ended C strings and a program name in front.
  std::vector<std::string> storage = {"program"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  std::vector<std::string> names;
  for (const OptionRule& rule : rules) names.emplace_back(rule.name);
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    longOptions.push_back(option{names[i].c_str(), HasArgument(rules[i].value), nullptr,
                                 kFirstOptionCode + static_cast<int>(i)});
  }
  longOptions.push_back(option{nullptr, 0, nullptr, 0});

  ParsedCommandLine parsed;
  optind = 0;  // 0 makes GNU getopt start afresh, whatever an earlier parse left
  opterr = 0;  // the refusal is ours to word
  int code;
  while ((code = ::getopt_long(argc, argv.data(), kGetoptFlags, longOptions.data(), nullptr)) != -1) {
    const std::string word = optind >= 1 && optind <= argc ? storage[static_cast<std::size_t>(optind - 1)] : "";
    if (code == ':') {
      parsed.refusal = "option '" + word + "' needs a value";
      return parsed;
    }
    if (code == '?') {
      parsed.refusal = optopt >= kFirstOptionCode
                           ? "option '--" + names[static_cast<std::size_t>(optopt - kFirstOptionCode)] +
                                 "' takes no value"
                       : optopt > 0 ? "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"
                                    : "unknown option '" + word + "'";
      return parsed;
    }
    FoundOption found{static_cast<std::size_t>(code - kFirstOptionCode), std::nullopt};
    if (optarg != nullptr) found.value = optarg;
    const OptionRule& rule = rules[found.rule];
    if (!found.value && rule.value == OptionValue::kOptional && rule.takesNextWord != nullptr && optind < argc &&
        rule.takesNextWord(storage[static_cast<std::size_t>(optind)])) {
      found.value = storage[static_cast<std::size_t>(optind++)];
    }
    parsed.options.push_back(std::move(found));
  }
  parsed.operands.assign(storage.begin() + optind, storage.end());
  return parsed;
}

}  // namespace pc
