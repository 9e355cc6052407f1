#include "model/text.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace dorvask::text {

std::string UpperLatin(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool EqualIgnoringLatinCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    auto fold = [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') return c - 32;
        if (c >= 0xE0) return c - 32;  // cp1251 small Cyrillic letters
        if (c == 0xB8) return 0xA8;    // ё
        return static_cast<int>(c);
    };
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Cut(std::string_view s, std::size_t capacity) {
    return std::string(s.substr(0, capacity));
}

std::string TrimBlanks(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// iconv_open is costly; readers convert every text value, so descriptors are kept per thread.
iconv_t Descriptor(const char* from, const char* to) {
    thread_local std::map<std::pair<std::string, std::string>, IconvHandle> cache;
    auto key = std::make_pair(std::string(from), std::string(to));
    auto it = cache.find(key);
    if (it == cache.end()) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("Unknown code page conversion " + key.first + " to " +
                                     key.second);
        }
        it = cache.emplace(key, IconvHandle(cd)).first;
    }
    iconv_t cd = static_cast<iconv_t>(it->second.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return cd;
}

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsUtf8Name(const char* name) {
    std::string_view n(name);
    return n == "UTF-8" || n == "UTF8" || n == "utf-8";
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += out.empty() ? "" : " ";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool AsciiCompatible(const char* name) {
    // Every single-byte code page Dorvask meets, and UTF-8, keep ASCII as it is; this lets
    // plain texts skip iconv entirely.
    std::string_view n(name);
    return !(n.starts_with("UTF-16") || n.starts_with("UCS") || n.starts_with("UTF-32"));
}

}  // namespace

namespace {

thread_local std::int64_t replaced_characters = 0;

// `replacement` stands for what cannot be converted; without one, that raises.
std::string ConvertWith(std::string_view input, const char* from, const char* to,
                        const std::string_view* replacement) {
    if (AsciiCompatible(from) && AsciiCompatible(to) && IsAscii(input)) {
        return std::string(input);
    }
    iconv_t cd = Descriptor(from, to);
    std::string out;
    out.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char buffer[512];
    while (in_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EILSEQ || errno == EINVAL) {
            // An undefined byte or a character the target cannot hold: skip one input unit.
            std::size_t skip = 1;
            if (IsUtf8Name(from)) {
                unsigned char lead = static_cast<unsigned char>(*in);
                if (lead >= 0xF0)
                    skip = 4;
                else if (lead >= 0xE0)
                    skip = 3;
                else if (lead >= 0xC0)
                    skip = 2;
                if (skip > in_left) skip = in_left;
                // A malformed sequence is skipped byte by byte.
                for (std::size_t k = 1; k < skip; ++k) {
                    if ((static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) {
                        skip = 1;
                        break;
                    }
                }
            }
            if (replacement == nullptr) {
                std::string unit(in, skip);
                throw std::runtime_error("Cannot transliterate character between character sets: " +
                                         (IsUtf8Name(from) && IsValidUtf8(unit)
                                              ? "'" + unit + "'"
                                              : "the byte sequence " + Hex(unit)) +
                                         " has no place in " + to);
            }
            in += skip;
            in_left -= skip;
            out.append(*replacement);
            ++replaced_characters;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        throw std::runtime_error(std::string("Text conversion from ") + from + " to " + to +
                                 " failed");
    }
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return out;
}

}  // namespace

std::string Convert(std::string_view input, const char* from, const char* to,
                    std::string_view replacement) {
    return ConvertWith(input, from, to, &replacement);
}

std::int64_t ReplacedCharacters() {
    return replaced_characters;
}

std::string ConvertExactly(std::string_view input, const char* from, const char* to) {
    return ConvertWith(input, from, to, nullptr);
}

std::string CodePageName(int codepage) {
    switch (codepage) {
        case 437:
        case 737:
        case 775:
        case 850:
        case 852:
        case 855:
        case 857:
        case 860:
        case 861:
        case 862:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case 1250:
        case 1251:
        case 1252:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258:
            return "CP" + std::to_string(codepage);
        case 10000:
            return "MACINTOSH";
        case 10007:
            return "MACCYRILLIC";
        case 10029:
            return "MAC-CENTRALEUROPE";
        case 20866:
            return "KOI8-R";
        case 28591:
            return "ISO-8859-1";
        case 28592:
            return "ISO-8859-2";
        case 28595:
            return "ISO-8859-5";
        case 65001:
            return "UTF-8";
        default:
            return {};
    }
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if ((c & 0xF0) == 0xE0)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (n > s.size() - i - 1) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n + 1;
    }
    return true;
}

}  // namespace dorvask::text
