/*
 * Finds the candidate a mistyped name most likely meant and words it as a question. Both sides are
 * folded first, so case, blanks, tabs, hyphens and underscores do not count as differences.
 * ClosestName then prefers a single nearest name within the tolerance, falls back on a unique
 * beginning, and returns an empty string when neither settles it, which makes DidYouMean return
 * the caller's own text.
 */
#include "settings/suggest.h"

#include <algorithm>
#include <cctype>

std::string FoldedName(const std::string& name) {
    std::string folded;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
        folded += static_cast<char>(std::tolower(c));
    }
    return folded;
}

namespace {

// Edits (a letter changed, added, dropped, or two neighbours swapped) that
// turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    // d[i][j] is the cost of turning the first i letters of a into the first j of b.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit, not two: "ab" to "ba" takes d[0][0] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// How many edits still count as a typo of a name of this length.
size_t Tolerance(size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

}  // namespace

std::string ClosestName(const std::string& given, const std::vector<std::string>& candidates) {
    const std::string wanted = FoldedName(given);
    if (wanted.empty() || wanted.size() > 64) return std::string();

    // The start of exactly one name ("tors" for "Torsion Field").
    const std::string* started = nullptr;
    int startedCount = 0;
    // Otherwise the one name fewest edits away, within the tolerance.
    const std::string* best = nullptr;
    // Starts one past the tolerance, so a name further off than that can neither win nor tie.
    size_t bestDistance = Tolerance(wanted.size()) + 1;
    bool tie = false;
    for (const std::string& candidate : candidates) {
        const std::string name = FoldedName(candidate);
        if (name.empty()) continue;
        if (wanted.size() >= 3 && name.compare(0, wanted.size(), wanted) == 0) {
            started = &candidate;
            ++startedCount;
        }
        const size_t distance = EditDistance(wanted, name);
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance && best) {
            tie = true;
        }
    }
    // "tors" is 8 edits from "torsionfield" with 1 allowed, so only the unique beginning finds it.
    if (best && !tie) return *best;
    if (startedCount == 1) return *started;
    return std::string();
}

std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates,
                       const std::string& otherwise) {
    const std::string closest = ClosestName(given, candidates);
    return closest.empty() ? otherwise : "; did you mean '" + closest + "'?";
}
