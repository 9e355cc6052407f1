/*
 * Cuts one text into tokens with a single character of lookahead. Start loads a zero-filled
 * buffer; each NextToken then skips blanks, picks the kind from the first character, gathers the
 * token's text and consumes the separator after it. The current character, its position and the
 * end flag carry over between calls, so a new text needs Start first. An error marks the token but
 * does not stop the scan, and the next call clears the mark.
 */
#include "descfile/value_scanner.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace dorvask {

// cp1251 texts of the Russian messages.
const char* const ValueScanner::kNoQuote = "\xCD\xE5\xF2 \xEA\xE0\xE2\xFB\xF7\xEA\xE8";
const char* const ValueScanner::kNoComma = "\xCD\xE5\xF2 \xE7\xE0\xEF\xFF\xF2\xEE\xE9";
const char* const ValueScanner::kNoIdentifiers = "Identifires not Allowed!";

namespace {

const char* const kErrorPrefix = "\xCE\xF8\xE8\xE1\xEA\xE0 <";       // "Ошибка <"
const char* const kErrorAt = ">\xE2 \xF1\xE8\xEC\xE2\xEE\xEB\xE5 ";  // ">в символе "

bool IsLetter(char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes from 192 up are the cp1251 letters А to я.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Zero is left out, so skipping blanks stops at the end of the text.
    return c >= 1 && c <= 32;
}

// Decimal value of an integer token. A lone minus sign gives 0; a number beyond 32 bits
// is held at the nearest 32-bit limit.
std::int32_t IntegerOf(const std::string& text) {
    std::int64_t value = 0;
    bool negative = !text.empty() && text[0] == '-';
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops before 64 bits can overflow. The extra one lets -2147483648 through, whose digits
        // exceed the positive limit by one.
        if (value > std::numeric_limits<std::int32_t>::max() + std::int64_t{1}) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

void ValueScanner::Start(std::string_view text) {
    std::size_t n = text.size() < kBufferSize - 1 ? text.size() : kBufferSize - 1;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memcpy(buffer_, text.data(), n);
    end_ = false;
    // A blank before position 0 makes the first NextToken load the first character through its
    // blank skipping.
    current_ = ' ';
    position_ = -1;
}

void ValueScanner::NextChar() {
    if (position_ < kBufferSize - 1) {
        ++position_;
        current_ = buffer_[position_];
    } else {
        current_ = '\0';
    }
    end_ = current_ == '\0';
}

void ValueScanner::Append(char c) {
    // Past 255 characters the last place is overwritten: a token of 300 keeps its first 254
    // characters and its 300th.
    if (text_.size() < kMaxTokenText) {
        text_ += c;
    } else {
        text_.back() = c;
    }
}

void ValueScanner::ReportError(const char* message) {
    error_ = true;
    message_ = std::string(kErrorPrefix) + message + kErrorAt + std::to_string(position_);
    if (message_.size() > kMaxTokenText) message_.resize(kMaxTokenText);
    if (Options.ShowErrors && ShowError) ShowError(message_);
}

void ValueScanner::NextToken() {
    text_.clear();
    error_ = false;
    while (IsBlank(current_))
        NextChar();
    if (end_) {
        kind_ = tkNone;
        return;
    }

    if (current_ == '"' || current_ == '\'') {
        kind_ = tkString;
        char quote = current_;
        NextChar();
        while (!end_ && current_ != quote) {
            Append(current_);
            NextChar();
        }
        if (current_ == quote) {
            NextChar();
        } else {
            ReportError(kNoQuote);
        }
    } else if (IsDigit(current_) || current_ == '-') {
        kind_ = tkInteger;
        if (current_ == '-') {
            Append(current_);
            NextChar();
            if (Options.SpacesInIdentifiers && current_ == ' ') NextChar();
        }
        bool point = false;
        while (IsDigit(current_) || current_ == '.') {
            point = point || current_ == '.';
            Append(current_);
            NextChar();
        }
        if (point) kind_ = tkReal;
    } else if (Options.SymbolTokens && !IsLetter(current_)) {
        kind_ = tkSymbol;
        Append(current_);
        NextChar();
    } else {
        kind_ = tkIdentifier;
        if (!Options.AllowIdentifiers) ReportError(kNoIdentifiers);
        bool ended = false;
        // With spaces allowed, blanks before the comma stay in the text: "ab ," gives "ab " with
        // its blank.
        while (current_ != ',' && !end_ && !ended) {
            Append(current_);
            NextChar();
            ended = (!Options.SpacesInIdentifiers && current_ == ' ') ||
                    (Options.SymbolTokens && !IsLetter(current_));
        }
    }

    // An empty field gives tkNone as the end of the text does, while an empty quoted string stays
    // tkString.
    if (text_.empty() && kind_ != tkString) kind_ = tkNone;
    if (kind_ == tkInteger) integer_ = IntegerOf(text_);

    while (IsBlank(current_))
        NextChar();
    if (Options.CommaSeparators && current_ == ',') {
        NextChar();
    } else if (!end_) {
        // The scan stays where it is: "12 34" gives 12 with this error, and the next call gives
        // 34.
        ReportError(kNoComma);
    }
}

}  // namespace dorvask
