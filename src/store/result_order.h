#pragma once

#include "store/result_query.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velora {

// The teacher's order and pupil filter applied to rows already read, for a store that cannot
// compare names as this PC does (the results server): the same order as for_each_result_summary
// gives, names compared by their collation keys, equal values newest (highest id) first.

// Orders `rows` as `query` asks.
void sort_result_summaries(std::vector<ResultSummary>& rows, const ResultQuery& query);

// Whether a pupil's name holds `pupil` (search_key of both: case and accents aside); an empty
// `pupil` lets every name through.
class StudentMatcher {
public:
    // `whole`: the name must be `pupil` itself, not only hold it.
    explicit StudentMatcher(std::string_view student, bool whole = false);
    bool operator()(const std::string& student);

private:
    std::string key_;
    bool whole_ = false;
    std::unordered_map<std::string, bool> answers_; // a class's names repeat all term
};

} // namespace velora
