#pragma once

namespace velora {

// What a status text says about the work it reports: under way, done, for information, or a
// failure. The core reports tones; the window's theme gives each one its colour.
enum class StatusTone { working, done, info, error };

} // namespace velora
