#include "app/cli/args.h"

namespace dorvask::cli {

Args::Args(const std::vector<std::string>& words, const std::vector<OptionSpec>& known) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() < 3 || w.compare(0, 2, "--") != 0) {
            positional_.push_back(w);
            continue;
        }
        std::string name = w.substr(2), value;
        bool inline_value = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inline_value = true;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : known) {
            if (s.name == name) spec = &s;
        }
        if (!spec) throw UsageError("unknown option --" + name);
        if (spec->takes_value && !inline_value) {
            if (i + 1 >= words.size()) throw UsageError("option --" + name + " needs a value");
            value = words[++i];
        } else if (!spec->takes_value && inline_value) {
            throw UsageError("option --" + name + " takes no value");
        }
        values_[name] = value;
        all_[name].push_back(value);
    }
}

std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::Values(const std::string& name) const {
    auto it = all_.find(name);
    return it == all_.end() ? std::vector<std::string>{} : it->second;
}

std::string Args::ValueOr(const std::string& name, const std::string& fallback) const {
    auto v = Value(name);
    return v ? *v : fallback;
}

}  // namespace dorvask::cli
