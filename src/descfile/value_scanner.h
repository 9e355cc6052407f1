#pragma once
// The value scanner: splits one line of comma-separated values into tokens (quoted strings,
// integers, real numbers, identifiers, one-character symbols). The description file reader
// takes domain entries apart with it. One text is scanned at a time, token by token; each
// call leaves the token's kind, text and value in the scanner for the caller to take.
// Texts are cp1251; so are the error messages.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dorvask {

enum TokenKind : std::uint8_t {
    tkNone = 0,
    tkSymbol = 1,
    tkInteger = 2,
    tkReal = 3,
    tkIdentifier = 4,
    tkString = 5,
};

struct ScannerOptions {
    bool AllowIdentifiers = true;
    bool SymbolTokens = false;
    bool SpacesInIdentifiers = true;
    bool CommaSeparators = true;
    bool ShowErrors = false;
};

class ValueScanner {
  public:
    static constexpr int kBufferSize = 2048;
    static constexpr std::size_t kMaxTokenText = 255;

    ScannerOptions Options;
    // Shows an error message when ShowErrors is on (the wizard shows a message box).
    std::function<void(const std::string&)> ShowError;

    // Copies the text into the buffer (at most 2047 characters) and starts scanning it.
    void Start(std::string_view text);
    // Scans one token and the separator after it.
    void NextToken();

    TokenKind Kind() const { return kind_; }
    const std::string& Text() const { return text_; }
    // Value of the last integer token; survives Start.
    std::int32_t IntegerValue() const { return integer_; }
    bool Error() const { return error_; }
    // The last error message; survives Start.
    const std::string& ErrorMessage() const { return message_; }

    static const char* const kNoQuote;        // "Нет кавычки"
    static const char* const kNoComma;        // "Нет запятой"
    static const char* const kNoIdentifiers;  // "Identifires not Allowed!"

  private:
    void NextChar();
    void Append(char c);
    void ReportError(const char* message);

    char buffer_[kBufferSize] = {};
    std::int32_t position_ = -1;
    char current_ = ' ';
    bool end_ = false;
    TokenKind kind_ = tkNone;
    std::string text_;
    std::int32_t integer_ = 0;
    bool error_ = false;
    std::string message_;
};

}  // namespace dorvask
