#pragma once
// The agreement gate at start-up and the agreement record "eula.txt".

#include <string>

namespace qorel {

// Returns once the user has agreed to the current agreement; otherwise ends the process.
void check_eula();
void agree_eula();
// True when the agreement record holds an acceptance (with its date). Reads nothing else: the
// command line, which asks nothing, only checks that the dialogue was agreed to. Throws
// `file_error` when the record is there but cannot be read.
bool agreement_accepted();
// Writes the agreement record with `flag` ("yes" or "no") and `date`. Throws `file_error` when it
// cannot be written or another run keeps the data folder's shared files too long.
void write_agreement_record(const std::string& flag, const std::string& date);

}  // namespace qorel
