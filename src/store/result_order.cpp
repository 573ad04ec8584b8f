/*
 * Sorts and filters result rows already in memory. Sorting builds collation keys when the column
 * holds names, orders row numbers with them, then moves the rows into place. Filtering goes name
 * by name through an object that remembers its answers.
 */
#include "store/result_order.h"

#include "text/search_key.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace velora {

namespace {

// Each distinct name's collation key, made once.
std::vector<std::string> keys_of(const std::vector<ResultSummary>& rows, std::string ResultSummary::*field) {
    std::unordered_map<std::string, std::string> cache;
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ResultSummary& r : rows) {
        const std::string& value = r.*field;
        auto found = cache.find(value);
        if (found == cache.end()) {
            found = cache.emplace(value, collation_key(value)).first;
        }
        // A key is pushed for each row, repeated names included, so keys[i] belongs to rows[i].
        keys.push_back(found->second);
    }
    return keys;
}

// -1, 0 or 1; an unknown count (NULL) comes before every number, as in SQLite.
int compare_counts(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
    if (a == b) {
        return 0;
    }
    // std::optional orders an empty value below a held one, which puts NULL first without a
    // separate test.
    return a < b ? -1 : 1;
}

} // namespace

void sort_result_summaries(std::vector<ResultSummary>& rows, const ResultQuery& query) {
    std::vector<std::string> keys;
    switch (query.sort) {
    case ResultColumn::student:
        keys = keys_of(rows, &ResultSummary::student);
        break;
    case ResultColumn::cls:
        keys = keys_of(rows, &ResultSummary::cls);
        break;
    case ResultColumn::dictation:
        keys = keys_of(rows, &ResultSummary::dictation);
        break;
    case ResultColumn::poste:
        keys = keys_of(rows, &ResultSummary::poste);
        break;
    default:
        break;
    }
    const auto compare_column = [&](std::size_t a, std::size_t b) {
        const ResultSummary& x = rows[a];
        const ResultSummary& y = rows[b];
        switch (query.sort) {
        case ResultColumn::id:
            return x.id < y.id ? -1 : (x.id > y.id ? 1 : 0);
        case ResultColumn::student:
        case ResultColumn::cls:
        case ResultColumn::dictation:
        case ResultColumn::poste:
            return keys[a].compare(keys[b]);
        case ResultColumn::date:
            return x.date.compare(y.date);
        case ResultColumn::score:
            return compare_counts(x.score, y.score);
        case ResultColumn::mistakes:
            if (const int c = compare_counts(x.mistakes, y.mistakes); c != 0) {
                return c;
            }
            return compare_counts(shown_word_count(x.word_count, x.total_words),
                                  shown_word_count(y.word_count, y.total_words));
        case ResultColumn::mode:
            return x.mode.compare(y.mode);
        case ResultColumn::attempt:
            return x.attempt < y.attempt ? -1 : (x.attempt > y.attempt ? 1 : 0);
        }
        return 0;
    };
    // Row numbers are sorted, not the rows: the keys are looked up by original position and would
    // no longer match if rows moved during the sort.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare_column(a, b);
        if (c != 0) {
            // `descending` turns the column comparison round but not the tie-break: two equal
            // scores with ids 4 and 9 come out as 9, 4 in both directions. With distinct ids no
            // two rows tie, so it does not matter that std::sort is not stable.
            return query.descending ? c > 0 : c < 0;
        }
        return rows[a].id > rows[b].id;
    });
    std::vector<ResultSummary> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

StudentMatcher::StudentMatcher(std::string_view student, bool whole)
    : key_(student.empty() ? std::string() : search_key(student)), whole_(whole) {}

bool StudentMatcher::operator()(const std::string& student) {
    if (key_.empty()) {
        return true;
    }
    // An answer stays valid because key_ and whole_ do not change after construction. The call may
    // add to the map, so one matcher must not be used by two threads at once.
    auto found = answers_.find(student);
    if (found == answers_.end()) {
        const std::string key = search_key(student);
        found = answers_.emplace(student, whole_ ? key == key_ : key.find(key_) != std::string::npos).first;
    }
    return found->second;
}

} // namespace velora
