// perf_chart OUT.png RUN.txt...: a bar chart of rows/s per mode from bench_transfer's output,
// one group of bars for each section ("-- forced writes off, 200000 rows") of each file, in
// the order they came. A line's ratio and memory columns are left out; a mode shown twice
// against two yardsticks ("... (vs one transaction)", "... (vs INSERT ... SELECT)") is drawn
// once; the profile line, which copies nothing, is left out.

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Bar {
    std::string label;
    double rate = 0;
};

struct Group {
    std::string title;
    std::vector<Bar> bars;
};

// The mode's name without the yardstick it was compared with.
std::string Mode(std::string label) {
    const std::size_t vs = label.find(" (vs ");
    if (vs != std::string::npos) label.erase(vs);
    return label;
}

bool Read(const char* file, std::vector<Group>& groups) {
    std::ifstream in(file);
    if (!in) return false;
    const std::regex row(R"(^(\S.*?)\s{2,}(\d+)(\s.*)?$)");
    std::string line;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        if (line.rfind("-- ", 0) == 0) {
            groups.push_back({line.substr(3), {}});
            seen.clear();
            continue;
        }
        std::smatch m;
        if (groups.empty() || !std::regex_match(line, m, row)) continue;
        const std::string mode = Mode(m[1].str());
        // The read of the values before the structure copies nothing, and at many times the
        // copies' rate it would flatten their bars.
        if (mode.rfind("profile:", 0) == 0) continue;
        if (!seen.insert(mode).second) continue;
        groups.back().bars.push_back({mode, std::stod(m[2].str())});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: perf_chart OUT.png RUN.txt...\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<Group> groups;
    for (int i = 2; i < argc; ++i) {
        if (!Read(argv[i], groups)) {
            std::fprintf(stderr, "perf_chart: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    double most = 1;
    int bars = 0;
    for (const Group& g : groups) {
        for (const Bar& b : g.bars)
            most = std::max(most, b.rate);
        bars += static_cast<int>(g.bars.size());
    }
    QFont font("DejaVu Sans", 10);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    int label_width = 0;
    for (const Group& g : groups)
        for (const Bar& b : g.bars)
            label_width =
                std::max(label_width, metrics.horizontalAdvance(QString::fromStdString(b.label)));
    const int bar_height = 18, gap = 6, title_height = 26, margin = 12, bar_room = 460;
    const int width = margin + label_width + 10 + bar_room + 90 + margin;
    const int height = margin + static_cast<int>(groups.size()) * title_height +
                       bars * (bar_height + gap) + margin;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    int y = margin;
    const QColor colours[] = {QColor(0x4c, 0x72, 0xb0), QColor(0xdd, 0x84, 0x52),
                              QColor(0x55, 0xa8, 0x68), QColor(0xc4, 0x4e, 0x52),
                              QColor(0x81, 0x72, 0xb3), QColor(0x93, 0x78, 0x60)};
    for (const Group& g : groups) {
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(margin, y, width - 2 * margin, title_height, Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(g.title + " (rows/s)"));
        y += title_height;
        p.setFont(font);
        int colour = 0;
        for (const Bar& b : g.bars) {
            p.setPen(Qt::black);
            p.drawText(margin, y, label_width, bar_height, Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(b.label));
            const int length = static_cast<int>(bar_room * b.rate / most);
            const int x = margin + label_width + 10;
            p.fillRect(x, y + 2, std::max(1, length), bar_height - 4,
                       colours[colour++ % std::size(colours)]);
            p.drawText(x + length + 6, y, 90, bar_height, Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(static_cast<long long>(b.rate)));
            y += bar_height + gap;
        }
    }
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "perf_chart: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
