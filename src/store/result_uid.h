#pragma once

#include <string>
#include <string_view>

namespace velora {

// A new random UUID (version 4) in its lower-case text form, "1b4e28ba-2fa1-41d2-883f-0016d3cca427":
// the identity a result keeps from its PC to the results server.
std::string new_result_uid();

// A uid as it is compared, on this PC and on the results server: in lower case (ASCII).
std::string lower_case_uid(std::string_view uid);

} // namespace velora
