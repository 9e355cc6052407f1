// The Transfer page's progress bar and rate label during a copy.

#include "transfer/progress_text.h"
#include "transfer/transfer_page.h"

namespace dorvask {

void TransferPage::StartProgress() {
    ProgressBar1.Min = 0;
    ProgressBar1.Max = static_cast<int>(counts_.records);
    ProgressBar1.Position = 0;
    ProgressBar1.Visible = true;
    lblRowsPerSecond.Caption.clear();
    progress_start_ = std::chrono::steady_clock::now();
    rate_shown_ = progress_start_;
}

void TransferPage::ShowProgress(std::int64_t rows, bool last) {
    // A header that counts fewer records than the table holds must not leave the bar short
    // of its end or past it.
    if (rows > ProgressBar1.Max) ProgressBar1.Max = static_cast<int>(rows);
    ProgressBar1.Position = static_cast<int>(rows);
    const auto now = std::chrono::steady_clock::now();
    if (last || now - rate_shown_ >= kProgressInterval) {
        rate_shown_ = now;
        lblRowsPerSecond.Caption = RateText(
            {rows, counts_.records, std::chrono::duration<double>(now - progress_start_).count()});
    }
    if (OnProgress) OnProgress(rows);
    host_.ProcessEvents();
}

}  // namespace dorvask
