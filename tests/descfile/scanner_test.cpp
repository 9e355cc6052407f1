/*
 * Checks how ValueScanner cuts a line of comma-separated values into tokens. Start hands it the
 * text, each NextToken moves on by one token, and Kind, Text, Error and IntegerValue then describe
 * where it stands. Options are set before Start and change how the same text is split. Some state
 * outlives a token and even a new Start, namely the last error message and the last integer, and
 * the tests pin that down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "descfile/value_scanner.h"

namespace dorvask {
namespace {

// One scanned token: kind, text and whether its scan reported an error.
struct Token {
    TokenKind kind;
    std::string text;
    bool error;
    bool operator==(const Token&) const = default;
};

// Lets a failed comparison print readable tokens. It stands in Token's own namespace so that gtest
// finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{" << int(t.kind) << ", '" << t.text << "', " << t.error << "}";
}

ValueScanner WizardScanner() {
    ValueScanner s;
    s.Options.SymbolTokens = true;  // as the wizard sets it at start-up
    return s;
}

const std::string kNoComma = ValueScanner::kNoComma;
const std::string kNoQuote = ValueScanner::kNoQuote;

TEST(ValueScanner, DomainEntry) {
    ValueScanner s = WizardScanner();
    s.Start("\"D_NAME\",\"VARCHAR\",20,0");
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkString);
    EXPECT_EQ(s.Text(), "D_NAME");
    s.NextToken();
    EXPECT_EQ(s.Text(), "VARCHAR");
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkInteger);
    EXPECT_EQ(s.IntegerValue(), 20);
    s.NextToken();
    EXPECT_EQ(s.IntegerValue(), 0);
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkNone);
    EXPECT_FALSE(s.Error());
}

TEST(ValueScanner, EmptyOrBlankTextGivesNothing) {
    for (const char* text : {"", "   \t "}) {
        ValueScanner s = WizardScanner();
        s.Start(text);
        s.NextToken();
        EXPECT_EQ(s.Kind(), tkNone);
        EXPECT_FALSE(s.Error());
    }
}

struct ScanCase {
    const char* text;
    bool symbol_tokens;
    bool comma_separators;
    std::vector<Token> tokens;  // up to and including the final tkNone
};

TEST(ValueScanner, TokenRules) {
    // A doubled quote is no escape: 'it''s' gives "it" with an error for the missing comma, then
    // "s". One blank may follow a minus sign, two may not. With SymbolTokens on, ABC_1 falls into
    // three tokens; with it off, even "ABC_1 x" is a single identifier.
    const ScanCase cases[] = {
        {"'it''s'",
         true,
         true,
         {{tkString, "it", true}, {tkString, "s", false}, {tkNone, "", false}}},
        {"-12", true, true, {{tkInteger, "-12", false}, {tkNone, "", false}}},
        {"- 12", true, true, {{tkInteger, "-12", false}, {tkNone, "", false}}},
        {"-  12",
         true,
         true,
         {{tkInteger, "-", true}, {tkInteger, "12", false}, {tkNone, "", false}}},
        {"1.5", true, true, {{tkReal, "1.5", false}, {tkNone, "", false}}},
        {"ABC_1",
         true,
         true,
         {{tkIdentifier, "ABC", true},
          {tkSymbol, "_", true},
          {tkInteger, "1", false},
          {tkNone, "", false}}},
        {"ABC_1 x", false, true, {{tkIdentifier, "ABC_1 x", false}, {tkNone, "", false}}},
        {"20,,30",
         true,
         true,
         {{tkInteger, "20", false},
          {tkSymbol, ",", true},
          {tkInteger, "30", false},
          {tkNone, "", false}}},
        {"20,,30",
         false,
         true,
         {{tkInteger, "20", false},
          {tkNone, "", false},
          {tkInteger, "30", false},
          {tkNone, "", false}}},
        {"1 2 3",
         true,
         false,
         {{tkInteger, "1", true},
          {tkInteger, "2", true},
          {tkInteger, "3", false},
          {tkNone, "", false}}},
        {"\"D NAME,1\",x",
         true,
         true,
         {{tkString, "D NAME,1", false}, {tkIdentifier, "x", false}, {tkNone, "", false}}},
        {"\"open", true, true, {{tkString, "open", true}, {tkNone, "", false}}},
        // Cyrillic letters (cp1251 codes 192 and above) are letters.
        {"\xC8\xEC\xFF", true, true, {{tkIdentifier, "\xC8\xEC\xFF", false}, {tkNone, "", false}}},
    };
    for (const ScanCase& c : cases) {
        ValueScanner s;
        s.Options.SymbolTokens = c.symbol_tokens;
        s.Options.CommaSeparators = c.comma_separators;
        s.Start(c.text);
        std::vector<Token> got;
        // Runs by count, not until tkNone: without SymbolTokens, the empty value in "20,,30" also
        // gives tkNone, and 30 still follows it.
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            s.NextToken();
            got.push_back({s.Kind(), s.Text(), s.Error()});
        }
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

TEST(ValueScanner, ErrorMessages) {
    ValueScanner s = WizardScanner();
    std::vector<std::string> shown;
    s.ShowError = [&](const std::string& m) { shown.push_back(m); };
    // The quoted 'it' takes up four characters, and the message gives the position as 4.
    s.Start("'it''s'");
    s.NextToken();
    // "Ошибка <Нет запятой>в символе 4" in cp1251.
    EXPECT_EQ(s.ErrorMessage(),
              "\xCE\xF8\xE8\xE1\xEA\xE0 <" + kNoComma + ">\xE2 \xF1\xE8\xEC\xE2\xEE\xEB\xE5 4");
    EXPECT_TRUE(shown.empty()) << "errors are not shown unless asked";

    s.Options.ShowErrors = true;
    s.Start("\"abc");
    s.NextToken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(kNoQuote), std::string::npos);

    // A forbidden identifier is still delivered as tkIdentifier, with the error raised beside it.
    // Its message then stays through the next Start, so a non-empty message says nothing about the
    // current token.
    s.Options.AllowIdentifiers = false;
    s.Start("abc");
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkIdentifier);
    EXPECT_NE(s.ErrorMessage().find("Identifires not Allowed!"), std::string::npos);
    // The message survives a new start.
    s.Start("1");
    EXPECT_NE(s.ErrorMessage().find("Identifires not Allowed!"), std::string::npos);
}

TEST(ValueScanner, IntegerValueSurvivesOtherTokens) {
    ValueScanner s = WizardScanner();
    s.Start("7,1.5,abc");
    s.NextToken();
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkReal);
    // The value belongs to the last integer token, here 7, and not to the current 1.5. Callers
    // must look at Kind before using it.
    EXPECT_EQ(s.IntegerValue(), 7);
    s.NextToken();
    EXPECT_EQ(s.IntegerValue(), 7);
    s.Start("x");
    EXPECT_EQ(s.IntegerValue(), 7);
}

TEST(ValueScanner, IntegersOutside32BitsAreHeldAtTheLimit) {
    ValueScanner s = WizardScanner();
    s.Start("99999999999,-99999999999,-");
    s.NextToken();
    EXPECT_EQ(s.IntegerValue(), 2147483647);
    s.NextToken();
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negative
    // cannot be written directly.
    EXPECT_EQ(s.IntegerValue(), -2147483647 - 1);
    s.NextToken();
    EXPECT_EQ(s.Text(), "-");
    // A minus sign without digits counts as 0 and does not keep the limit value of the token
    // before.
    EXPECT_EQ(s.IntegerValue(), 0);
}

TEST(ValueScanner, LongTokensKeepTheirLastCharacter) {
    ValueScanner s = WizardScanner();
    std::string body(299, 'a');
    body += 'Z';
    s.Start("\"" + body + "\"");
    s.NextToken();
    // Of 300 characters 255 remain: 254 times a at indexes 0 to 253, then the Z that came last in
    // the text. The characters between are lost.
    ASSERT_EQ(s.Text().size(), 255u);
    EXPECT_EQ(s.Text().back(), 'Z');
    EXPECT_EQ(s.Text()[253], 'a');
}

TEST(ValueScanner, TextBeyondTheBufferIsIgnored) {
    ValueScanner s = WizardScanner();
    std::string text(3000, '1');
    s.Start(text);
    s.NextToken();
    EXPECT_EQ(s.Kind(), tkInteger);
    EXPECT_EQ(s.Text().size(), 255u);
    s.NextToken();
    // The digits left over from the long token must not come back as a second number.
    EXPECT_EQ(s.Kind(), tkNone);
}

}  // namespace
}  // namespace dorvask
