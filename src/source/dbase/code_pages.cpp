/*
 * Settles the code page of a table's text as one name string and decodes bytes in that page to
 * UTF-8 or cp1251. A header byte goes through a switch, a driver name through a list of names and
 * then a search for digits, and a typed name through trial conversions with iconv; text that names
 * no page is judged by its bytes. The decoders compare the resulting string exactly, so callers
 * should pass it on as it was returned. The two pages iconv lacks are decoded through tables of
 * 128 strings, built on first use and kept until the program ends.
 */
#include "source/dbase/code_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "model/text.h"
#include "source/codepage_check.h"
#include "source/engine.h"
#include "source/source_text.h"

namespace dorvask::source {

namespace {

// Language driver bytes as dBase IV+, FoxPro and Visual FoxPro wrote them.
std::string_view LanguageDriverCodePage(std::uint8_t id) {
    // These names go to the decoders as they stand, without the checks of ResolveCodePage, so a
    // new entry must be a name iconv accepts or one of the two hand-decoded constants.
    switch (id) {
        case 0x01:
        case 0x09:
        case 0x0B:
        case 0x0D:
        case 0x0F:
        case 0x11:
        case 0x15:
        case 0x18:
        case 0x19:
        case 0x1B:
            return "CP437";
        case 0x02:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
        case 0x1A:
        case 0x1D:
        case 0x25:
        case 0x37:
            return "CP850";
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59:
            return "CP1252";
        case 0x04:
            return "MACINTOSH";
        case 0x08:
        case 0x17:
        case 0x66:
            return "CP865";
        case 0x13:
        case 0x7B:
            return "CP932";
        case 0x1C:
        case 0x6C:
            return "CP863";
        case 0x1F:
        case 0x22:
        case 0x23:
        case 0x40:
        case 0x64:
        case 0x87:
            return "CP852";
        case 0x24:
            return "CP860";
        case 0x26:
        case 0x65:
            return "CP866";
        case 0x4D:
        case 0x7A:
            return "CP936";
        case 0x4E:
        case 0x79:
            return "CP949";
        case 0x4F:
        case 0x78:
            return "CP950";
        case 0x50:
        case 0x7C:
            return "CP874";
        case 0x67:
            return "CP861";
        case 0x68:
            return kKamenicky;
        case 0x69:
            return kMazovia;
        case 0x6A:
        case 0x86:
            return "CP737";
        case 0x6B:
        case 0x88:
            return "CP857";
        case 0x7D:
            return "CP1255";
        case 0x7E:
            return "CP1256";
        case 0x96:
            return "MACCYRILLIC";
        case 0x97:
            return "MAC-CENTRALEUROPE";
        case 0x98:
            return "MACGREEK";
        case 0xC8:
            return "CP1250";
        case 0xC9:
            return "CP1251";
        case 0xCA:
            return "CP1254";
        case 0xCB:
            return "CP1253";
        case 0xCC:
            return "CP1257";
        default:
            return {};
    }
}

// The two hand-decoded pages are cp437 with national letters in place of some of its symbols.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 18> kMazoviaLetters = {{
    {0x86, U'ą'},
    {0x8D, U'ć'},
    {0x8F, U'Ą'},
    {0x90, U'Ę'},
    {0x91, U'ę'},
    {0x92, U'ł'},
    {0x95, U'Ć'},
    {0x98, U'Ś'},
    {0x9C, U'Ł'},
    {0x9E, U'ś'},
    {0xA0, U'Ź'},
    {0xA1, U'Ż'},
    {0xA2, U'ó'},
    {0xA3, U'Ó'},
    {0xA4, U'ń'},
    {0xA5, U'Ń'},
    {0xA6, U'ź'},
    {0xA7, U'ż'},
}};

// Bytes left out keep their CP437 character, such as 0x82 for é, and the order of entries does not
// matter. The declared size must equal the number of entries: a spare one would be filled with
// byte 0, and the subtraction of 0x80 in BuildHighHalf would then index far outside the table.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 44> kKamenickyLetters = {{
    {0x80, U'Č'}, {0x83, U'ď'}, {0x85, U'Ď'}, {0x86, U'Ť'}, {0x87, U'č'}, {0x88, U'ě'},
    {0x89, U'Ě'}, {0x8A, U'Ĺ'}, {0x8B, U'Í'}, {0x8C, U'ľ'}, {0x8D, U'ĺ'}, {0x8E, U'Ä'},
    {0x8F, U'Á'}, {0x90, U'É'}, {0x91, U'ž'}, {0x92, U'Ž'}, {0x93, U'ô'}, {0x94, U'ö'},
    {0x95, U'Ó'}, {0x96, U'ů'}, {0x97, U'Ú'}, {0x98, U'ý'}, {0x99, U'Ö'}, {0x9A, U'Ü'},
    {0x9B, U'Š'}, {0x9C, U'Ľ'}, {0x9D, U'Ý'}, {0x9E, U'Ř'}, {0x9F, U'ť'}, {0xA0, U'á'},
    {0xA1, U'í'}, {0xA2, U'ó'}, {0xA3, U'ú'}, {0xA4, U'ň'}, {0xA5, U'Ň'}, {0xA6, U'Ů'},
    {0xA7, U'Ô'}, {0xA8, U'š'}, {0xA9, U'ř'}, {0xAA, U'ŕ'}, {0xAB, U'Ŕ'}, {0xAC, U'¼'},
    {0xAD, U'§'}, {0x81, U'ü'},
}};

// Handles code points below 0x10000, which take at most three bytes. For example ą is U+0105:
// 0x105 >> 6 is 4, giving 0xC4, and the low six bits are 5, giving 0x85.
std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

using HighHalf = std::array<std::string, 128>;

// Starts from CP437 for all 128 upper bytes and then overwrites the national letters. The order
// matters, since the other way round CP437 would wipe them out.
template <std::size_t N>
HighHalf BuildHighHalf(const std::array<std::pair<std::uint8_t, char32_t>, N>& letters) {
    HighHalf table;
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would
    // never end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char byte = static_cast<char>(b);
        table[static_cast<std::size_t>(b - 0x80)] =
            text::Convert(std::string_view(&byte, 1), "CP437", "UTF-8");
    }
    for (const auto& [byte, letter] : letters)
        table[byte - 0x80u] = Utf8Of(letter);
    return table;
}

// Gives null for a page that iconv decodes. The comparison is exact, so "mazovia" in small letters
// finds no table. Each table is a function-local static, so its pointer stays valid for later
// calls and nothing is built for a page that is not asked for.
const HighHalf* HandDecoded(const std::string& codepage) {
    if (codepage == kMazovia) {
        static const HighHalf table = BuildHighHalf(kMazoviaLetters);
        return &table;
    }
    if (codepage == kKamenicky) {
        static const HighHalf table = BuildHighHalf(kKamenickyLetters);
        return &table;
    }
    return nullptr;
}

bool AllDigits(std::string_view s) {
    // An empty string is no number: a bare "CP" must not reach std::stoi, which throws when there
    // are no digits.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string FromNumber(std::string_view digits) {
    // Six digits fit an int, so std::stoi cannot overflow here. The caller must pass at least one
    // digit and nothing but digits.
    if (digits.size() > 6) return {};
    int n = std::stoi(std::string(digits));
    if (n == 620) return kMazovia;
    if (n == 895) return kKamenicky;
    return text::CodePageName(n);
}

// Finds out by trying: the result of converting one byte is dropped, and a std::runtime_error
// means the name is unknown. Other exceptions pass through.
bool IconvKnows(const std::string& name) {
    try {
        text::Convert("\x80", name.c_str(), "UTF-8");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The double-byte code pages desktop tables were written in (Japanese, Simplified and
// Traditional Chinese, Korean), under the names iconv knows them by, and UTF-8, which newer
// programs write.
constexpr std::array<std::string_view, 19> kMultiByteTablePages = {
    "CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS",  "MS_KANJI", "WINDOWS-31J", "CP936",
    "GBK",   "GB2312",    "EUC-CN",    "CP950", "BIG5",     "BIG-5",       "CP949",
    "UHC",   "EUC-KR",    "UTF-8",     "UTF8",  "CP65001",
};

// A table's text keeps ASCII as it is and is either one byte a character or one of the
// multi-byte pages above. UTF-16 and UTF-32, EBCDIC and 7-bit ASCII would turn every
// letter into "?" or worse.
bool HoldsTableText(const std::string& codepage) {
    // Multi-byte pages are accepted before the count below, where their lead bytes would decode to
    // nothing when tried alone. The spelling must match the list exactly, in capitals.
    if (std::find(kMultiByteTablePages.begin(), kMultiByteTablePages.end(), codepage) !=
        kMultiByteTablePages.end())
        return true;
    std::string probe;
    for (char c = ' '; c <= '~'; ++c)
        probe += c;
    // The byte past ASCII makes the conversion go through iconv; what it stands for is dropped.
    const std::string decoded = text::Convert(probe + '\xA0', codepage.c_str(), "UTF-8", "");
    // Only the length of the probe is compared, 95 characters from space to tilde, so whatever the
    // added byte became has no effect.
    if (decoded.compare(0, probe.size(), probe) != 0) return false;
    int defined = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        try {
            if (!text::ConvertExactly(std::string_view(&byte, 1), codepage.c_str(), "UTF-8")
                     .empty())
                ++defined;
        } catch (const std::runtime_error&) {
        }
    }
    // Single-byte pages define most of the upper half (ISO-8859-6 the fewest: 83); a byte that
    // starts a sequence means nothing alone.
    return defined >= 64;
}

// Short names of the desktop engine's language drivers whose code page their name does not
// spell. Paradox "ascii" and "intl" are DOS tables; the ANSI ones are Windows tables.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kDriverNames = {{
    {"ASCII", "CP437"},     {"INTL", "CP437"},      {"SWEDFIN", "CP437"},   {"SPANISH", "CP437"},
    {"NORDAN", "CP865"},    {"NORDAN40", "CP865"},  {"TURK", "CP857"},      {"ICELAND", "CP861"},
    {"GREEK", "CP737"},     {"CYRR", "CP866"},      {"HUN852DC", "CP852"},  {"CZECH", "CP852"},
    {"POLISH", "CP852"},    {"SLOVENE", "CP852"},   {"ANCYRR", "CP1251"},   {"ANSIINTL", "CP1252"},
    {"ANSII850", "CP1252"}, {"ANSISWFN", "CP1252"}, {"ANSISPAN", "CP1252"}, {"ANSINOR4", "CP1252"},
    {"WEUROPE", "CP1252"},  {"DBWINUS0", "CP1252"},
}};

// A code page number written inside a driver name, as in "DB866RU0" or "cp1251".
std::string NumberInside(std::string_view name) {
    // Takes the first run of three to five digits that gives a page. In "DB866RU0" the run "866"
    // is tried and gives the answer; the last "0" would be too short. A run that gives no page is
    // skipped and the search goes on behind it.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') continue;
        std::size_t j = i;
        while (j < name.size() && name[j] >= '0' && name[j] <= '9')
            ++j;
        if (j - i >= 3 && j - i <= 5) {
            std::string cp = FromNumber(name.substr(i, j - i));
            if (!cp.empty()) return cp;
        }
        i = j;
    }
    return {};
}

}  // namespace

// Goes from the most specific rule to the most general. "ANSII850" shows why: the list makes it
// CP1252, while the digit search would read 850 out of it. The "ANSI" prefix is likewise tested
// before the digits. An unknown name ends as an empty string, since the SourceError of
// ResolveCodePage is caught here.
std::string CodePageFromDriverName(std::string_view name) {
    std::string key = text::UpperLatin(text::TrimBlanks(name));
    if (key.empty()) return {};
    for (const auto& [driver, codepage] : kDriverNames) {
        if (key == driver) return std::string(codepage);
    }
    if (key.starts_with("DBWIN") || key.starts_with("ANSI")) return "CP1252";
    if (std::string cp = NumberInside(key); !cp.empty()) return cp;
    try {
        return ResolveCodePage(key);
    } catch (const SourceError&) {
        return {};
    }
}

// An empty result tells the table reader to look further: at the driver name in a dBase 7 header,
// and then at the text itself.
std::string CodePageFromLanguageDriver(std::uint8_t id) {
    return std::string(LanguageDriverCodePage(id));
}

std::string ResolveCodePage(std::string_view name) {
    std::string key = text::UpperLatin(text::TrimBlanks(name));
    // These names return before the iconv checks below, which would reject them.
    if (key == "MAZOVIA" || key == "CP620") return kMazovia;
    if (key == "KAMENICKY" || key == "CP895" || key == "KEYBCS2") return kKamenicky;
    std::string resolved;
    // A number is looked up with or without its prefix, so "1251", "CP1251" and "WIN1251" all
    // become 1251. "WINDOWS-1251" also starts with "WIN", but "DOWS-1251" is not all digits, so it
    // is tried as an iconv name.
    if (AllDigits(key)) {
        resolved = FromNumber(key);
    } else if ((key.starts_with("CP") || key.starts_with("WIN")) &&
               AllDigits(key.substr(key.starts_with("CP") ? 2 : 3))) {
        resolved = FromNumber(key.substr(key.starts_with("CP") ? 2 : 3));
    } else if (!key.empty() && IconvKnows(key)) {
        resolved = key;
    }
    if (resolved.empty() || !IconvKnows(resolved)) {
        throw SourceError("Unknown code page \"" + std::string(name) +
                          "\": give a number such as 866 or 1251, or a name such as CP866");
    }
    if (!HoldsTableText(resolved)) {
        throw SourceError("The code page \"" + std::string(name) +
                          "\" cannot be a table's: give a single-byte code page such as 866 or "
                          "1251, or one of 932, 936, 949, 950 or UTF-8");
    }
    return resolved;
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage) {
    if (const HighHalf* table = HandDecoded(codepage)) {
        std::string out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            // A plain char may be signed, and bytes from 0x80 up would then be negative and pass
            // for ASCII in the comparison.
            auto b = static_cast<unsigned char>(c);
            if (b < 0x80)
                out += c;
            else
                out += (*table)[b - 0x80u];
        }
        return out;
    }
    if (codepage == "UTF-8") {
        // Already the target; malformed sequences still become "?".
        if (text::IsValidUtf8(bytes)) return std::string(bytes);
    }
    return text::Convert(bytes, codepage.c_str(), "UTF-8");
}

std::string DecodeToCp1251(std::string_view bytes, const std::string& codepage) {
    // Text already in cp1251 is returned byte for byte. Other text goes through UTF-8 first, so
    // the hand-decoded pages work here too.
    if (codepage == "CP1251") return std::string(bytes);
    return NameToCp1251(DecodeToUtf8(bytes, codepage));
}

std::string GuessCodePage(std::string_view sample) {
    bool high = false;
    for (char c : sample) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    }
    // Must come before the UTF-8 test, because pure ASCII is also valid UTF-8 and would be
    // reported as such.
    if (!high) return "CP866";
    if (text::IsValidUtf8(sample)) return "UTF-8";
    std::string likely = LikelyCodePage({std::string(sample)});
    return likely.empty() ? GuessCyrillicCodePage(sample) : likely;
}

std::string GuessCyrillicCodePage(std::string_view sample) {
    // Letters only one of the two pages has there: cp866 keeps most of its Cyrillic in
    // 0x80-0xAF, cp1251 in 0xC0-0xFF, where cp866 has box drawing.
    std::size_t dos = 0, windows = 0;
    // Bytes 0xE0-0xEF are Cyrillic letters in both pages and count for neither. "Привет" in cp1251
    // is CF F0 E8 E2 E5 F2, where CF and F2 give windows 2 and dos 0; in cp866 it is 8F E0 A8 A2
    // A5 E2, which gives dos 4 and windows 0.
    for (char c : sample) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0xAF)
            ++dos;
        else if ((b >= 0xC0 && b <= 0xDF) || b >= 0xF2)
            ++windows;
    }
    return windows > dos ? "CP1251" : "CP866";
}

}  // namespace dorvask::source
