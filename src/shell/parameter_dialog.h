#pragma once
// The download parameter dialog: fills the run state for the current mode, then dispatches.

#include <string_view>

namespace qorel {

// The User-Agent of book page and chapter requests unless the user types another in debug mode.
inline constexpr std::string_view default_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/118.0.0.0 Safari/537.36";

// `ask_parameters`, then `perform_user_mode_action`. `retry`: the main loop calls again after the
// operation returned a text (batch mode shows its retry instructions).
void get_parameter(bool retry);

// Every question of the dialog for the current `mode`, the answers stored in the run state;
// nothing is dispatched.
void ask_parameters(bool retry);

}  // namespace qorel
