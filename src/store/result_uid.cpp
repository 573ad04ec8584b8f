#include "store/result_uid.h"

#include <uuid/uuid.h>

namespace velora {

std::string new_result_uid() {
    uuid_t uid;
    // Random, not time-based: two PCs of a room started from one disk image share a MAC address.
    uuid_generate_random(uid);
    char text[37];
    uuid_unparse_lower(uid, text);
    return text;
}

std::string lower_case_uid(std::string_view uid) {
    std::string lower(uid);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace velora
