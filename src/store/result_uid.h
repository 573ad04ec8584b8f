#pragma once

#include <string>

namespace velora {

// A new random UUID (version 4) in its lower-case text form, "1b4e28ba-2fa1-41d2-883f-0016d3cca427":
// the identity a result keeps from its PC to the results server.
std::string new_result_uid();

} // namespace velora
