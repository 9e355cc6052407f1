/*
 * Turns counts and elapsed seconds into progress words. One rate, rows done over seconds, feeds
 * both the speed and the time left; these follow the row count, once for the table and once for
 * the run.
 */
#include "transfer/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dorvask {

namespace {

double Rate(const ProgressFigures& f) {
    // Zero means no rate yet, which both callers turn into empty text; the test also prevents
    // division by zero.
    return f.done > 0 && f.seconds > 0 ? static_cast<double>(f.done) / f.seconds : 0;
}

}  // namespace

std::string RateText(const ProgressFigures& f) {
    const double rate = Rate(f);
    if (rate <= 0) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%.0f rows/s", rate);
    return text;
}

std::string TimeLeftText(const ProgressFigures& f) {
    const double rate = Rate(f);
    if (f.total <= 0 || rate <= 0) return {};
    // A count past its total leaves zero rows, not negative time. At 1200 of 5000 and 800 rows/s,
    // 3800 rows take 4.75 s, shown as 0:05.
    const std::int64_t rows_left = f.total > f.done ? f.total - f.done : 0;
    // Rounded up: "0:00 left" only once nothing is left. Capped far beyond any real copy so
    // an absurd estimate cannot overflow the conversion.
    const double seconds = std::min(std::ceil(static_cast<double>(rows_left) / rate), 3.6e8);
    const auto s = static_cast<long long>(seconds);
    char text[48];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld left", s / 60, s % 60);
    }
    return text;
}

std::string FiguresText(const ProgressFigures& f) {
    std::string text = std::to_string(f.done);
    if (f.total > 0) text += "/" + std::to_string(f.total);
    text += " rows";
    // An empty part is dropped together with its comma.
    for (const std::string& part : {RateText(f), TimeLeftText(f)}) {
        if (!part.empty()) text += ", " + part;
    }
    return text;
}

std::string ProgressLine(const std::string& table, const ProgressFigures& table_figures,
                         const ProgressFigures& run_figures) {
    return table + "  " + FiguresText(table_figures) + "; run " + FiguresText(run_figures);
}

}  // namespace dorvask
