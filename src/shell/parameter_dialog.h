#pragma once
// The download parameter dialog: fills the run state for the current mode, then dispatches.

namespace qorel {

void get_parameter(bool retry);

}  // namespace qorel
