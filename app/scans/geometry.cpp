#include "scans/geometry.h"

#include <algorithm>
#include <numeric>

namespace vel::scans {

ScanDay scanDayOf(const WorkingDay& day, bool* sound) {
    WorkingDay use = usableWorkingDay(day);
    bool ok = checkWorkingDay(day) == WorkingDayFault::None;
    // The preferences measure to the hundredth, the scans to ten seconds.
    if (tick(use.interval) < 1 || tick(use.end) <= tick(use.begin)) {
        use = defaultWorkingDay();
        ok = false;
    }
    if (sound) *sound = ok;
    return {tick(use.begin), tick(use.end), tick(use.interval), use.begin, use.end};
}

RowSpan markedRows(const ScanDay& d, int32_t start, int32_t end) {
    const int first = firstRow(d, start);
    const int32_t e = tick(end);
    if (first == afterRow(d) || e <= d.begin) return {first, first};
    // The last row that starts before the end: After when the booking runs past E.
    const int last = e > d.end ? afterRow(d) : (e - d.begin - 1) / d.step + 2;
    return {first, std::max(first, last)};
}

namespace {

// Rows (a real number of them) from the top of the grid to a tick inside the day.
int within(const ScanDay& d, const Grid& g, int32_t t) {
    return g.y0 + g.H + static_cast<int>(int64_t(g.H) * (t - d.begin) / d.step);
}

} // namespace

int blockTop(const ScanDay& d, const Grid& g, int32_t start) {
    const int32_t s = tick(start);
    return s < d.begin ? g.y0 : s >= d.end ? rowY(g, afterRow(d)) : within(d, g, s);
}

int blockBottom(const ScanDay& d, const Grid& g, int32_t end) {
    const int32_t e = tick(end);
    return e <= d.begin ? rowY(g, 2) : e > d.end ? gridBottom(g, d) : within(d, g, e);
}

std::vector<Lane> assignLanes(const std::vector<Span>& spans) {
    std::vector<Lane> out(spans.size());
    std::vector<size_t> order(spans.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return spans[a].top < spans[b].top; });
    std::vector<int> laneBottom; // bottom of the last block in each lane of the cluster
    std::vector<size_t> cluster; // blocks of the cluster being built
    int clusterBottom = 0;
    auto closeCluster = [&] {
        for (size_t i : cluster)
            out[i].lanes = static_cast<int>(laneBottom.size());
        cluster.clear();
        laneBottom.clear();
    };
    for (size_t i : order) {
        const Span& s = spans[i];
        if (!cluster.empty() && s.top >= clusterBottom) closeCluster();
        size_t lane = 0;
        while (lane < laneBottom.size() && laneBottom[lane] > s.top)
            ++lane;
        if (lane == laneBottom.size())
            laneBottom.push_back(s.bottom);
        else
            laneBottom[lane] = s.bottom;
        out[i].lane = static_cast<int>(lane);
        clusterBottom = cluster.empty() ? s.bottom : std::max(clusterBottom, s.bottom);
        cluster.push_back(i);
    }
    closeCluster();
    return out;
}

Span blockSpan(const ScanDay& d, const Grid& g, int32_t start, int32_t end) {
    const int top = blockTop(d, g, start);
    return {top, std::max(blockBottom(d, g, end), top + kMinBlockHeight)};
}

Box blockBox(const Grid& g, int c, Span span, Lane lane) {
    const int lanes = std::max(1, lane.lanes);
    const int width = g.S - 2;
    const int x = columnX(g, c) + width * lane.lane / lanes;
    const int right = columnX(g, c) + width * (lane.lane + 1) / lanes;
    return {x, span.top, std::max(1, right - x), span.bottom - span.top};
}

} // namespace vel::scans
