// dorvask-codepage-measure: how well each way of judging a table's code page does on text
// whose code page is known. Every sample language is stored in each page it was written in,
// as a few values and as twenty, in its own letter case and in capitals; then
//  - every header claim a Paradox or dBase table may make is checked: a claim that reads
//    the text as its true page does must pass unremarked, any other must be doubted with a
//    page that reads it right;
//  - the text is guessed with no claim at all, as for a table whose header names no page.
// Prints a Markdown table of right answers per detector; --wrong lists every wrong one.

#include <enca.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/text.h"
#include "source/codepage_check.h"
#include "source/codepage_detect.h"
#include "source/dbase/code_pages.h"
#include "testkit/codepage_texts.h"

using namespace dorvask;

namespace {

// libenca, made for the Cyrillic and Central European code pages, judges one language at a
// time; a language whose letters the text does not hold gives no answer, so the first that
// gives one names the page.
std::string EncaCodePage(std::string_view text) {
    for (const char* language : {"ru", "uk", "be", "bg", "cs", "sk", "pl", "hu", "sl", "hr"}) {
        std::unique_ptr<std::remove_pointer_t<EncaAnalyser>, decltype(&enca_analyser_free)>
            analyser(enca_analyser_alloc(language), &enca_analyser_free);
        if (!analyser) continue;
        enca_set_termination_strictness(analyser.get(), 0);
        enca_set_filtering(analyser.get(), 1);
        EncaEncoding e = enca_analyse_const(
            analyser.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
        if (e.charset < 0) continue;
        const char* name = enca_charset_name(e.charset, ENCA_NAME_STYLE_ICONV);
        if (name == nullptr) continue;
        std::string page = source::CodePageFromLibraryName(name);
        if (!page.empty()) return page;
    }
    return {};
}

const std::vector<std::string> kClaims = {"CP437",  "CP850",  "CP852",  "CP857",  "CP866",
                                          "CP1250", "CP1251", "CP1252", "CP1254", "CP936"};

struct Sample {
    std::string language, page, kind;
    std::vector<std::string> values;  // stored in `page`
};

std::string Joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values)
        out += v + "\n";
    return out;
}

bool ReadsAlike(const Sample& s, const std::string& a, const std::string& b) {
    std::string text = Joined(s.values);
    return source::DecodeToUtf8(text, a) == source::DecodeToUtf8(text, b);
}

// A detector's whole answer for a claim: the page it would name in a warning, or empty.
using ClaimCheck = std::function<std::string(const Sample&, const std::string& claimed)>;
// A detector's answer for unmarked text: the page it would read it in.
using Guess = std::function<std::string(const Sample&)>;

// A library's answer turned into a doubt: none when it has none or reads as the claim does.
ClaimCheck FromLibrary(std::string (*library)(std::string_view)) {
    return [library](const Sample& s, const std::string& claimed) -> std::string {
        std::string page = library(Joined(s.values));
        if (page.empty() || ReadsAlike(s, page, claimed)) return {};
        return page;
    };
}

// The letters alone, over the first `pages` common code pages: another page is named when
// its words read much more plausibly than the claim's (by 0.3 of them). Over the first seven
// this is the check as it was before the charset library joined it.
ClaimCheck LettersAlone(std::size_t pages) {
    return [pages](const Sample& s, const std::string& claimed) -> std::string {
        double claimed_share = source::PlausibleShare(s.values, claimed);
        if (claimed_share < 0) return {};
        std::string best;
        double best_share = claimed_share + 0.3;
        for (std::size_t i = 0; i < pages && i < source::CommonCodePages().size(); ++i) {
            const std::string& page = source::CommonCodePages()[i];
            double share = source::PlausibleShare(s.values, page);
            if (page != claimed && share > best_share) {
                best = page;
                best_share = share;
            }
        }
        return best;
    };
}

// The page whose words read most plausibly.
std::string MostPlausible(const Sample& s) {
    std::string best;
    double best_share = -1;
    for (const std::string& page : source::CommonCodePages()) {
        double share = source::PlausibleShare(s.values, page);
        if (share > best_share) {
            best = page;
            best_share = share;
        }
    }
    return best;
}

struct Detector {
    const char* name;
    ClaimCheck check;
    Guess guess;
};

std::vector<Sample> Samples() {
    std::vector<Sample> out;
    for (const testkit::LanguageTexts& t : testkit::SampleTexts()) {
        const std::vector<std::string> upper = testkit::UpperCased(t.values);
        for (const char* page : t.native_pages) {
            for (int size : {5, 20}) {
                for (bool capitals : {false, true}) {
                    Sample s{t.language,
                             page,
                             std::to_string(size) + (capitals ? " capitals" : " values"),
                             {}};
                    const std::vector<std::string>& from = capitals ? upper : t.values;
                    // DOS pages lack some capitals (437 has no Í): they lose their accent,
                    // as people typed them.
                    std::string target = std::string(page) + "//TRANSLIT";
                    for (int i = 0; i < size; ++i)
                        s.values.push_back(text::ConvertExactly(from[static_cast<std::size_t>(i)],
                                                                "UTF-8", target.c_str()));
                    out.push_back(std::move(s));
                }
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bool list_wrong = argc > 1 && std::strcmp(argv[1], "--wrong") == 0;
    std::vector<Detector> detectors = {
        {"before: letters, 7 pages", LettersAlone(7),
         [](const Sample& s) { return source::GuessCyrillicCodePage(Joined(s.values)); }},
        {"letters, 13 pages", LettersAlone(source::CommonCodePages().size()), MostPlausible},
        {"enca", FromLibrary(EncaCodePage),
         [](const Sample& s) { return EncaCodePage(Joined(s.values)); }},
        {"uchardet", FromLibrary(source::UchardetCodePage),
         [](const Sample& s) { return source::UchardetCodePage(Joined(s.values)); }},
        {"in use: letters and uchardet",
         [](const Sample& s, const std::string& claimed) {
             return source::BetterCodePage(s.values, claimed);
         },
         [](const Sample& s) { return source::GuessCodePage(Joined(s.values)); }},
    };

    struct Score {
        int true_right = 0, true_total = 0, false_right = 0, false_total = 0;
        int guess_right = 0, guess_total = 0;
    };
    // Per language and page, per detector.
    std::map<std::string, std::vector<Score>> rows;
    std::vector<Score> totals(detectors.size());
    std::vector<std::string> order;
    for (const Sample& s : Samples()) {
        std::string row = s.language + " " + source::CodePageShortName(s.page);
        if (rows.find(row) == rows.end()) {
            order.push_back(row);
            rows[row].resize(detectors.size());
        }
        for (std::size_t d = 0; d < detectors.size(); ++d) {
            Score& score = rows[row][d];
            for (const std::string& claimed : kClaims) {
                bool honest = ReadsAlike(s, claimed, s.page);
                std::string named = detectors[d].check(s, claimed);
                bool right =
                    honest ? named.empty() : !named.empty() && ReadsAlike(s, named, s.page);
                (honest ? score.true_total : score.false_total)++;
                if (right) (honest ? score.true_right : score.false_right)++;
                if (!right && list_wrong) {
                    std::cout << detectors[d].name << ": " << row << ", " << s.kind << ", claimed "
                              << claimed << ": " << (named.empty() ? "no doubt" : "named " + named)
                              << "\n";
                }
            }
            std::string guessed = detectors[d].guess(s);
            bool right = !guessed.empty() && ReadsAlike(s, guessed, s.page);
            ++score.guess_total;
            if (right) ++score.guess_right;
            if (!right && list_wrong) {
                std::cout << detectors[d].name << ": " << row << ", " << s.kind
                          << ", unmarked: guessed " << (guessed.empty() ? "nothing" : guessed)
                          << "\n";
            }
        }
    }

    auto cell = [](int right, int total) {
        return std::to_string(right) + "/" + std::to_string(total);
    };
    std::cout << "| text, true page |";
    for (const Detector& d : detectors)
        std::cout << " " << d.name << " |";
    std::cout << "\n|---|";
    for (std::size_t d = 0; d < detectors.size(); ++d)
        std::cout << "---|";
    std::cout << "\n";
    for (const std::string& row : order) {
        std::cout << "| " << row << " |";
        for (std::size_t d = 0; d < detectors.size(); ++d) {
            const Score& s = rows[row][d];
            std::cout << " " << cell(s.true_right, s.true_total) << " honest, "
                      << cell(s.false_right, s.false_total) << " false, "
                      << cell(s.guess_right, s.guess_total) << " unmarked |";
            totals[d].true_right += s.true_right;
            totals[d].true_total += s.true_total;
            totals[d].false_right += s.false_right;
            totals[d].false_total += s.false_total;
            totals[d].guess_right += s.guess_right;
            totals[d].guess_total += s.guess_total;
        }
        std::cout << "\n";
    }
    std::cout << "| all |";
    for (const Score& s : totals)
        std::cout << " " << cell(s.true_right, s.true_total) << " honest, "
                  << cell(s.false_right, s.false_total) << " false, "
                  << cell(s.guess_right, s.guess_total) << " unmarked |";
    std::cout << "\n";
}
