#pragma once
// The agreement gate at start-up and the agreement record "eula.txt".

#include <string>

namespace qorel {

// Returns once the user has agreed to the current agreement; otherwise ends the process.
void check_eula();
void agree_eula();
// Writes the agreement record with `flag` ("yes" or "no") and `date`.
void write_agreement_record(const std::string& flag, const std::string& date);

}  // namespace qorel
