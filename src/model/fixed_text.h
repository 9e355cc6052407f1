#pragma once
// A text with a fixed capacity in bytes (cp1251: one byte per character). Longer text is cut
// on assignment, so a record can never hold more than its field allows.

#include <compare>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvask {

template <std::size_t N>
class FixedText {
  public:
    static constexpr std::size_t kCapacity = N;

    FixedText() = default;
    template <typename T>
    requires std::convertible_to<const T&, std::string_view> FixedText(const T& s)
        : value_(std::string_view(s).substr(0, N)) {}  // NOLINT: implicit

    template <typename T>
    requires std::convertible_to<const T&, std::string_view> FixedText& operator=(const T& s) {
        value_.assign(std::string_view(s).substr(0, N));
        return *this;
    }

    const std::string& str() const { return value_; }
    operator std::string_view() const { return value_; }  // NOLINT: implicit by design
    bool empty() const { return value_.empty(); }
    std::size_t size() const { return value_.size(); }

    friend bool operator==(const FixedText& a, const FixedText& b) = default;
    template <typename T>
    requires std::convertible_to<const T&, std::string_view>
    friend bool operator==(const FixedText& a, const T& b) {
        return a.value_ == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const FixedText& a, const FixedText& b) = default;

  private:
    std::string value_;
};

}  // namespace dorvask
