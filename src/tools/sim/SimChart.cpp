/*
 * Draws a page of two by two PLplot panels into a PNG: three bar charts of averages, then the day
 * curves. Labels, values and colours all follow the order of ShownRows, so one index means the
 * same variant in each panel. The image goes to a temporary file that replaces the target only at
 * the end, so an earlier failure leaves the old chart alone.
 */
#include "tools/sim/SimChart.h"

#include "tools/sim/SimCounts.h"

#include <plplot.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace Tovik::Sim {

namespace {

struct Bars {
    const char* title;
    std::vector<double> values;
};

// Needs at least one value, because the maximum of an empty range cannot be read; Write returns
// early when there are no rows.
void DrawBars(const Bars& bars, const std::vector<std::string>& labels) {
    // The tiny floor keeps the window from having zero height when all values are 0. The factor
    // leaves headroom: a highest bar of 2 gives a top of 2.3.
    const double top = std::max(1e-9, *std::max_element(bars.values.begin(), bars.values.end())) * 1.15;
    const double n = static_cast<double>(bars.values.size());
    pladv(0);
    plvpor(0.12, 0.95, 0.18, 0.88);
    plwind(-0.5, n - 0.5, 0, top);
    plcol0(15);
    plbox("bc", 0, 0, "bcnstv", 0, 0);
    plmtex("t", 1.5, 0.5, 0.5, bars.title);
    for (size_t i = 0; i < bars.values.size(); ++i) {
        const double x = static_cast<double>(i);
        PLFLT xs[4] = {x - 0.3, x - 0.3, x + 0.3, x + 0.3};
        PLFLT ys[4] = {0, bars.values[i], bars.values[i], 0};
        // Colours 1 to 14 belong to the variants and repeat from the fifteenth bar on; 15 is kept
        // for axes and text.
        plcol0(static_cast<PLINT>(1 + i % 14));
        plfill(4, xs, ys);
        plcol0(15);
        // Labels alternate between two depths so that neighbours do not collide. Their position is
        // a fraction of the axis: the second of four bars sits at 1.5 / 4 = 0.375.
        plmtex("b", 1.2 + 1.2 * static_cast<double>(i % 2), (x + 0.5) / n, 0.5, labels[i].c_str());
    }
}

} // namespace

bool SimChart::Write(const SimCounts& counts, const std::filesystem::path& file, std::string& error) {
    const std::vector<size_t> rows = counts.ShownRows();
    std::vector<std::string> labels;
    Bars inter{"Interstitials per session", {}};
    Bars rewarded{"Rewarded ads per session", {}};
    Bars revenue{"Revenue per player", {}};
    for (size_t r : rows) {
        const Tally& t = counts.Row(r);
        // A variant without players has zero sessions; dividing by at least 1 charts it as 0.
        const double sessions = static_cast<double>(std::max<int64_t>(1, t[Counter::Sessions]));
        const double players = static_cast<double>(std::max<int64_t>(1, t[Counter::Players]));
        labels.push_back(counts.Key(r).variant.empty() ? std::string("none") : counts.Key(r).variant);
        inter.values.push_back(static_cast<double>(t[Counter::Interstitials]) / sessions);
        rewarded.values.push_back(static_cast<double>(t[Counter::Rewarded]) / sessions);
        revenue.values.push_back(
            static_cast<double>(t[Counter::RevenueInterMicros] + t[Counter::RevenueRewardMicros]) / 1e6 / players);
    }
    if (rows.empty()) {
        error = "nothing to chart";
        return false;
    }
    // The library cannot report an unwritable file to its caller; a file we could open first it can write.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The inner scope closes this stream before the library opens the same file.
        std::ofstream probe(temp, std::ios::binary | std::ios::trunc);
        if (!probe) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    // The device, file name, page size and panel layout must be set before plinit, which starts
    // the device with them.
    plsdev("pngcairo");
    plsfnam(temp.c_str());
    plspage(0, 0, 1200, 900, 0, 0);
    plscolbg(255, 255, 255);
    plscol0(15, 0, 0, 0);
    // Colours that read on white, one a variant.
    const PLINT palette[][3] = {{31, 119, 180}, {255, 127, 14}, {44, 160, 44}, {214, 39, 40}, {148, 103, 189},
                                {140, 86, 75}, {227, 119, 194}, {127, 127, 127}, {188, 189, 34}, {23, 190, 207},
                                {0, 0, 128}, {128, 0, 0}, {0, 100, 0}, {255, 140, 0}};
    for (PLINT i = 0; i < 14; ++i) {
        plscol0(i + 1, palette[i][0], palette[i][1], palette[i][2]);
    }
    plssub(2, 2);
    plinit();
    plschr(0, 0.8);
    DrawBars(inter, labels);
    DrawBars(rewarded, labels);
    DrawBars(revenue, labels);

    pladv(0);
    plvpor(0.12, 0.95, 0.18, 0.88);
    // A one-day run would otherwise give the x axis no width.
    const double days = std::max(2, counts.Days());
    plwind(1, days, 0, 1.05);
    plcol0(15);
    plbox("bcnst", 0, 0, "bcnstv", 0, 0);
    plmtex("t", 1.5, 0.5, 0.5, "Players by day counter Dy, share of the variant");
    plmtex("b", 3.2, 0.5, 0.5, "Dy");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Tally& t = counts.Row(rows[i]);
        const double players = static_cast<double>(std::max<int64_t>(1, t[Counter::Players]));
        std::vector<PLFLT> xs;
        std::vector<PLFLT> ys;
        // Index 0 is day 1: 25 of 100 players at index 6 are drawn at x = 7, y = 0.25.
        for (size_t d = 0; d < t.dayPlayers.size(); ++d) {
            xs.push_back(static_cast<double>(d + 1));
            ys.push_back(static_cast<double>(t.dayPlayers[d]) / players);
        }
        plcol0(static_cast<PLINT>(1 + i % 14));
        if (!xs.empty()) {
            plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
        }
        // Negative offsets lie inside the frame, so the legend runs down from the top right
        // corner, one line a variant.
        plmtex("t", -1.5 - 1.2 * static_cast<double>(i), 0.97, 1.0, labels[i].c_str());
    }
    // Finishes and closes the image, so its size can be checked afterwards.
    plend();

    std::error_code ec;
    if (std::filesystem::file_size(temp, ec) == 0 || ec) {
        std::filesystem::remove(temp, ec);
        error = "the chart came out empty: " + temp.string();
        return false;
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace Tovik::Sim
