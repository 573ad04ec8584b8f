// Placeholder bodies until the comparison lands.
#include "correction/comparison.h"

#include <stdexcept>

namespace velora {

ComparisonResult compare_texts(std::string_view, std::string_view) {
    throw std::logic_error("compare_texts: not built yet");
}
std::string prepare_for_comparison(std::string_view) {
    throw std::logic_error("prepare_for_comparison: not built yet");
}
std::string prepare_student_text(std::string_view) {
    throw std::logic_error("prepare_student_text: not built yet");
}

} // namespace velora
