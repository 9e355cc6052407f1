#pragma once
// A small command-line parser: "--name value", "--name=value", flags and positional words.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvask::cli {

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takes_value;
};

class Args {
  public:
    // Parses words against the known options; raises UsageError for an unknown option or a
    // missing value.
    Args(const std::vector<std::string>& words, const std::vector<OptionSpec>& known);

    bool Has(const std::string& name) const { return values_.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;
    // Every value a repeated option was given, in order (Value gives the last).
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

  private:
    std::map<std::string, std::string> values_;
    std::map<std::string, std::vector<std::string>> all_;
    std::vector<std::string> positional_;
};

}  // namespace dorvask::cli
