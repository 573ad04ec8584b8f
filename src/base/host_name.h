#pragma once

#include <string>

namespace velora {

// This computer's name as the system reports it ("PC-SALLE-12"); "poste" when it has none.
std::string local_host_name();

} // namespace velora
