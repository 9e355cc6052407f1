#include "source/codepage_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/text.h"
#include "source/codepage_detect.h"
#include "source/dbase/code_pages.h"

namespace dorvask::source {

namespace {

// Fewer words than this tell nothing about a code page.
constexpr int kMinWords = 3;
// How much better another code page must read before the claim is doubted.
constexpr double kMargin = 0.3;
constexpr std::size_t kMaxWords = 3000;

enum class Script { None, Latin, Cyrillic, Greek, Caseless };
enum class Case { None, Upper, Lower };

struct Letter {
    Script script = Script::None;
    Case letter_case = Case::None;
};

// Letters of the scripts the candidate code pages hold, with their case; every other code
// point (symbols, box drawing, controls) is no letter.
Letter Classify(char32_t c) {
    auto pair_case = [](char32_t x) { return x % 2 == 0 ? Case::Upper : Case::Lower; };
    if (c >= 'A' && c <= 'Z') return {Script::Latin, Case::Upper};
    if (c >= 'a' && c <= 'z') return {Script::Latin, Case::Lower};
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return {Script::Latin, Case::Upper};
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return {Script::Latin, Case::Lower};
    if (c >= 0x100 && c <= 0x17F) return {Script::Latin, pair_case(c)};
    if (c == 0x192) return {Script::Latin, Case::Lower};
    if (c >= 0x386 && c <= 0x3AB) return {Script::Greek, Case::Upper};
    if (c >= 0x3AC && c <= 0x3CE) return {Script::Greek, Case::Lower};
    if (c >= 0x400 && c <= 0x42F) return {Script::Cyrillic, Case::Upper};
    if (c >= 0x430 && c <= 0x45F) return {Script::Cyrillic, Case::Lower};
    if (c >= 0x460 && c <= 0x4FF) return {Script::Cyrillic, pair_case(c)};
    bool cjk = (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
               (c >= 0xAC00 && c <= 0xD7AF);
    if (cjk) return {Script::Caseless, Case::None};
    return {};
}

std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            c = (c << 6) |
                (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// A word reads plausibly when it is letters of one script, all lower case, all upper case or
// capitalised. Latin words are mostly plain ASCII letters: one made of accented letters alone
// is Cyrillic (or other) text read in a Western code page.
bool Plausible(const std::vector<char32_t>& word) {
    if (word.empty()) return false;
    Script script = Script::None;
    std::size_t upper = 0;
    std::size_t accented = 0;
    bool lower_seen = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        Letter l = Classify(word[i]);
        if (word[i] >= 0x80) ++accented;
        if (l.script == Script::None) return false;
        if (script == Script::None) script = l.script;
        if (l.script != script) return false;
        if (l.letter_case == Case::Upper) {
            if (lower_seen) return false;
            ++upper;
        } else if (l.letter_case == Case::Lower) {
            // Only a capital letter may come before small ones.
            if (upper > 1) return false;
            lower_seen = true;
        }
    }
    return script != Script::Latin || word.size() < 4 || 2 * accented <= word.size();
}

bool CyrillicVowel(char32_t c) {
    static const std::u32string vowels = U"аеёиоуыэюяіїєАЕЁИОУЫЭЮЯІЇЄ";
    return vowels.find(c) != std::u32string::npos;
}

// Belarusian ў follows a vowel (or starts a word after one): after a consonant it is a
// Ukrainian і or Ї of a DOS page read as 866.
bool ShortUAfterConsonant(const std::vector<char32_t>& word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        if ((word[i] == 0x45E || word[i] == 0x40E) && !CyrillicVowel(word[i - 1])) return true;
    }
    return false;
}

bool IsWordByte(unsigned char b) {
    return b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The words of the samples that hold a non-ASCII byte, as stored.
std::vector<std::string> HighWords(const std::vector<std::string>& samples) {
    std::vector<std::string> words;
    for (const std::string& s : samples) {
        for (std::size_t i = 0; i < s.size() && words.size() < kMaxWords;) {
            if (!IsWordByte(static_cast<unsigned char>(s[i]))) {
                ++i;
                continue;
            }
            std::size_t j = i;
            bool high = false;
            while (j < s.size() && IsWordByte(static_cast<unsigned char>(s[j]))) {
                high = high || static_cast<unsigned char>(s[j]) >= 0x80;
                ++j;
            }
            if (high) words.push_back(s.substr(i, j - i));
            i = j;
        }
    }
    return words;
}

double Share(const std::vector<std::string>& words, const std::string& codepage) {
    if (static_cast<int>(words.size()) < kMinWords) return -1;
    std::size_t plausible = 0;
    for (const std::string& w : words) {
        const std::vector<char32_t> letters = CodePoints(DecodeToUtf8(w, codepage));
        if (Plausible(letters) && !ShortUAfterConsonant(letters)) ++plausible;
    }
    return static_cast<double>(plausible) / static_cast<double>(words.size());
}

char32_t LowerLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x130) return 'i';  // Turkish capital I with dot
    if (c >= 0x100 && c <= 0x17E) {
        // Latin Extended-A pairs capital and small; two runs start the pairs on odd codes.
        bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (odd_run ? c % 2 == 1 : c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x490 && c <= 0x4FF && c % 2 == 0) return c + 1;
    return c;
}

// The text in small letters, as `codepage` would show it: each capital byte becomes the byte
// of its small letter in the same page. A page without the small letter keeps the capital.
std::string Lowered(const std::string& text, const std::string& codepage) {
    std::array<char32_t, 256> letter{};
    for (int b = 0; b < 256; ++b) {
        std::vector<char32_t> c =
            CodePoints(DecodeToUtf8(std::string(1, static_cast<char>(b)), codepage));
        if (c.size() == 1) letter[static_cast<std::size_t>(b)] = c[0];
    }
    std::array<unsigned char, 256> small{};
    for (int b = 0; b < 256; ++b) {
        small[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        char32_t lower = LowerLetter(letter[static_cast<std::size_t>(b)]);
        if (lower == letter[static_cast<std::size_t>(b)]) continue;
        for (int t = 0; t < 256; ++t) {
            if (letter[static_cast<std::size_t>(t)] == lower) {
                small[static_cast<std::size_t>(b)] = static_cast<unsigned char>(t);
                break;
            }
        }
    }
    std::string out = text;
    for (char& ch : out)
        ch = static_cast<char>(small[static_cast<unsigned char>(ch)]);
    return out;
}

bool ReadAlike(const std::string& text, const std::string& a, const std::string& b) {
    try {
        return DecodeToUtf8(text, a) == DecodeToUtf8(text, b);
    } catch (const std::exception&) {
        return false;  // a page iconv does not know reads like nothing
    }
}

// The charset library recognises the text as `codepage` would show it. Its letter statistics
// are of small letters, so it is shown the text in small letters: capitals, as DOS programs
// kept names, would otherwise read as another page's small letters (cp1251 capitals are
// KOI8-R's small letters).
// The page of the same letters the library knows, for a page it does not: it is asked about
// the text as that page would hold it.
const char* KnownSibling(const std::string& page) {
    if (page == "CP1125") return "CP866";
    if (page == "KOI8-U") return "KOI8-R";
    if (page == "CP857") return "CP1254";
    if (page == "CP437" || page == "CP850") return "CP1252";
    return nullptr;
}

bool LibraryConfirms(const std::string& text, const std::string& codepage) {
    if (const char* sibling = KnownSibling(codepage)) {
        const std::string as_sibling =
            text::Convert(DecodeToUtf8(text, codepage), "UTF-8", sibling);
        return LibraryConfirms(as_sibling, sibling);
    }
    std::string small = Lowered(text, codepage);
    std::string named = UchardetCodePage(small);
    if (!named.empty() && ReadAlike(small, named, codepage)) return true;
    // Small letters only can read to it as another script's bytes (UTF-8): the text as kept
    // has its say too.
    named = UchardetCodePage(text);
    return !named.empty() && ReadAlike(text, named, codepage);
}

std::string Joined(const std::vector<std::string>& samples) {
    constexpr std::size_t kMaxBytes = 64 * 1024;
    std::string text;
    for (const std::string& s : samples) {
        if (text.size() >= kMaxBytes) break;
        text += s;
        text += '\n';
    }
    return text;
}

// The sample read in each common code page: how plausible the words are, and whether the
// charset library agrees. The library is asked only about readings that are about as
// plausible as the best one; it is the slower judge and tells apart what letters alone
// cannot (1250 from 1252, KOI8-R capitals from cp1251 small letters).
struct Reading {
    std::string page;
    double share = 0;
    bool confirmed = false;
};

class Readings {
  public:
    Readings(const std::vector<std::string>& samples, const std::string& claimed)
        : words_(HighWords(samples)), text_(Joined(samples)) {
        best_share_ = claimed.empty() ? 0 : Share(words_, claimed);
        for (const std::string& page : CommonCodePages()) {
            // A page that reads the sample as the claim does is the claim.
            if (!claimed.empty() && ReadAlike(text_, page, claimed)) continue;
            Reading r{page, Share(words_, page), false};
            best_share_ = std::max(best_share_, r.share);
            others_.push_back(std::move(r));
        }
        for (Reading& r : others_) {
            if (Plausible(r.share)) r.confirmed = LibraryConfirms(text_, r.page);
        }
    }

    bool TooSmall() const { return static_cast<int>(words_.size()) < kMinWords; }
    bool Plausible(double share) const { return share >= best_share_ - kMargin / 3; }
    bool OtherConfirmed() const { return Best(true) != nullptr; }
    bool Confirms(const std::string& page) const { return LibraryConfirms(text_, page); }
    double ShareOf(const std::string& page) const { return Share(words_, page); }

    // How much more plausibly `page` reads than `claimed` on the words the two read apart:
    // pages that share most letters (866 and 1125 differ in і, ї, є and ґ alone) differ on
    // few words, which the shares of all words would drown. 0 when too few words differ.
    double LeadOnDifferingWords(const std::string& page, const std::string& claimed) const {
        std::vector<std::string> differing;
        for (const std::string& w : words_) {
            if (!ReadAlike(w, page, claimed)) differing.push_back(w);
        }
        if (static_cast<int>(differing.size()) < kMinWords) return 0;
        return Share(differing, page) - Share(differing, claimed);
    }

    // The most plausible reading the library confirms, or with `confirmed` false any.
    const Reading* Best(bool confirmed) const {
        const Reading* best = nullptr;
        for (const Reading& r : others_) {
            if ((r.confirmed || !confirmed) && (best == nullptr || r.share > best->share))
                best = &r;
        }
        return best;
    }

  private:
    std::vector<std::string> words_;
    std::string text_;
    double best_share_ = 0;
    std::vector<Reading> others_;
};

}  // namespace

const std::vector<std::string>& CommonCodePages() {
    static const std::vector<std::string> pages = {
        "CP1251", "CP866", "KOI8-R", "CP10007", "CP1252", "CP850", "CP437",
        "CP1250", "CP852", "CP1254", "CP857",   "KOI8-U", "CP1125"};
    return pages;
}

double PlausibleShare(const std::vector<std::string>& samples, const std::string& codepage) {
    return Share(HighWords(samples), codepage);
}

std::string BetterCodePage(const std::vector<std::string>& samples, const std::string& claimed) {
    Readings readings(samples, claimed);
    if (readings.TooSmall()) return {};
    double claimed_share = readings.ShareOf(claimed);
    // A plausible claim stands unless the library confirms another reading and not the claim.
    if (readings.Plausible(claimed_share) &&
        (!readings.OtherConfirmed() || readings.Confirms(claimed)))
        return {};
    if (const Reading* best = readings.Best(true)) return best->page;
    // Without the library's word, only a reading much better than the claim's is named.
    const Reading* best = readings.Best(false);
    if (best != nullptr && (best->share > claimed_share + kMargin ||
                            readings.LeadOnDifferingWords(best->page, claimed) > kMargin))
        return best->page;
    return {};
}

std::string LikelyCodePage(const std::vector<std::string>& samples) {
    Readings readings(samples, {});
    if (readings.TooSmall()) return {};
    const Reading* best = readings.Best(true);
    if (best == nullptr) best = readings.Best(false);
    return best != nullptr ? best->page : std::string();
}

std::optional<CodePageDoubt> CodePageDoubtOf(const SourceTable& table) {
    for (const SourceWarning& w : table.Warnings()) {
        if (!w.likely_codepage.empty()) return CodePageDoubt{table.CodePage(), w.likely_codepage};
    }
    return std::nullopt;
}

std::string CodePageShortName(const std::string& codepage) {
    if (codepage.size() > 2 && codepage.compare(0, 2, "CP") == 0 &&
        std::all_of(codepage.begin() + 2, codepage.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        return codepage.substr(2);
    return codepage;
}

namespace {

std::string DoubtText(const std::string& table, const std::string& claimed,
                      const std::string& likely) {
    return table + ": the header says code page " + CodePageShortName(claimed) +
           ", the text looks like " + CodePageShortName(likely);
}

}  // namespace

std::string CodePageWarning(const std::string& table, const std::string& claimed,
                            const std::string& likely) {
    const std::string page = CodePageShortName(likely);
    return DoubtText(table, claimed, likely) + "; use --codepage " + page + " (or " + table + ":" +
           page + ")";
}

std::string WindowWarningText(const SourceWarning& warning, const std::string& table,
                              const std::string& claimed) {
    if (warning.likely_codepage.empty()) return warning.text;
    return CodePageWarningForWindow(table, claimed, warning.likely_codepage);
}

std::string CodePageWarningForWindow(const std::string& table, const std::string& claimed,
                                     const std::string& likely) {
    return DoubtText(table, claimed, likely) + ": choose " + CodePageShortName(likely) +
           " in the Code page column";
}

}  // namespace dorvask::source
