#pragma once
// The words of a copy's progress: rows done, rows per second and the time left, for one
// table and for a whole run. Pure functions of counts and elapsed seconds, so the command
// line's progress line and the Transfer page's rate label say the same thing.

#include <chrono>
#include <cstdint>
#include <string>

namespace dorvask {

// How often progress is said: often enough to read, rarely enough to cost nothing next to
// the rows.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct ProgressFigures {
    std::int64_t done = 0;
    std::int64_t total = 0;  // 0 or less: not known
    double seconds = 0;      // since the rows began to move
};

// "812 rows/s"; empty before the first rows moved or the clock ran.
std::string RateText(const ProgressFigures& f);
// "0:07 left", "1:02:03 left" (rounded up, so "0:00" only once every row is done); empty
// when the total is not known or no rate is known yet.
std::string TimeLeftText(const ProgressFigures& f);
// "1200/5000 rows, 800 rows/s, 0:05 left" (the parts that are known).
std::string FiguresText(const ProgressFigures& f);
// The command line's progress line: the current table, then the run as a whole.
std::string ProgressLine(const std::string& table, const ProgressFigures& table_figures,
                         const ProgressFigures& run_figures);

}  // namespace dorvask
