#pragma once
// The main menu.

namespace qorel {

// Shows the menu until a download (through the parameter dialog) or the update has run, then
// returns; the exits of the menu end the process.
void start();
void print_usage();

}  // namespace qorel
