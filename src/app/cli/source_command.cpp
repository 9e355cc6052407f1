#include "app/cli/source_command.h"

#include <algorithm>
#include <filesystem>

#include "model/text.h"
#include "source/dbase/code_pages.h"

namespace dorvask::cli {

namespace {

// cp1251 letters folded to capitals, Latin and Cyrillic, as the wizard's lists sort them.
int Fold(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0) return c - 32;
    if (c == 0xB8) return 0xA8;  // small io
    return c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return !LessIgnoringCase(a, b) && !LessIgnoringCase(b, a);
}

std::string ToModel(const std::string& utf8) {
    return text::IsValidUtf8(utf8) ? text::Utf8ToCp1251(utf8) : utf8;
}

std::string Stem(const std::string& name) {
    return std::filesystem::path(name).stem().string();
}

}  // namespace

std::vector<OptionSpec> SourceOptions(std::vector<OptionSpec> own) {
    own.push_back({"alias", true});
    own.push_back({"codepage", true});
    own.push_back({"help", false});
    return own;
}

source::OpenOptions CodePageOptions(const std::vector<std::string>& values) {
    source::OpenOptions options;
    for (const std::string& value : values) {
        std::size_t colon = value.rfind(':');
        std::string table = colon == std::string::npos ? "" : value.substr(0, colon);
        std::string page = colon == std::string::npos ? value : value.substr(colon + 1);
        std::string resolved;
        try {
            resolved = source::ResolveCodePage(page);
        } catch (const source::SourceError& e) {
            throw UsageError("--codepage " + value + ": " + e.what());
        }
        std::string& slot = table.empty()
                                ? options.codepage
                                : options.table_codepages[text::UpperLatin(ToModel(table))];
        if (!slot.empty() && slot != resolved) {
            throw UsageError("--codepage gives two code pages for " +
                             (table.empty() ? std::string("all tables") : table));
        }
        slot = resolved;
    }
    return options;
}

std::string DatabaseCodePage(const std::string& value) {
    try {
        return source::ResolveCodePage(value);
    } catch (const source::SourceError& e) {
        throw UsageError("--db-codepage " + value + ": " + e.what());
    }
}

SourceCommand::SourceCommand(const Args& args, std::size_t positional_after) {
    std::vector<std::string> words = args.Positional();
    if (auto alias = args.Value("alias")) {
        if (alias->empty()) throw UsageError("--alias needs a name");
        source_ = {source::SourceId::Kind::Alias, *alias};
    } else {
        if (words.empty()) throw UsageError("give a directory or --alias NAME");
        source_ = {source::SourceId::Kind::Directory, words.front()};
        words.erase(words.begin());
    }
    if (words.size() != positional_after) {
        throw UsageError(words.size() < positional_after
                             ? "a table name is missing"
                             : "unexpected argument '" + words.back() + "'");
    }
    rest_ = words;
    engine_.SetOptions(CodePageOptions(args.Values("codepage")));
}

std::string ShownName(const source::FieldDef& f) {
    return f.Utf8Name.empty() ? text::Cp1251ToUtf8(f.Name) : f.Utf8Name;
}

std::vector<std::string> SourceCommand::TableNames() const {
    std::vector<std::string> names = engine_.TableNames(source_);
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
    for (std::string& n : names)
        n = text::Cp1251ToUtf8(n);
    return names;
}

std::unique_ptr<source::SourceTable> SourceCommand::OpenTable(const std::string& utf8_name) const {
    std::string wanted = ToModel(utf8_name);
    std::vector<std::string> names = engine_.TableNames(source_);
    const std::string* found = nullptr;
    for (const std::string& n : names) {
        if (n == wanted) found = &n;
    }
    for (const std::string& n : names) {
        if (!found && EqualIgnoringCase(n, wanted)) found = &n;
    }
    if (!found) {
        std::vector<const std::string*> by_stem;
        for (const std::string& n : names) {
            if (EqualIgnoringCase(Stem(n), wanted)) by_stem.push_back(&n);
        }
        if (by_stem.size() > 1) {
            throw source::SourceError("The name " + utf8_name +
                                      " fits several tables: give the extension");
        }
        if (by_stem.size() == 1) found = by_stem.front();
    }
    // An unknown name goes to the engine, whose message says where it looked.
    return engine_.OpenTable(source_, found ? *found : wanted);
}

}  // namespace dorvask::cli
