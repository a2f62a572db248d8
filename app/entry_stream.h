// Every load from the archive opens its entry as a new stream and destroys it
// right after.  The stream is held here from the moment it is opened, so the
// holder destroys it: a temporary at the end of the load's statement, a named
// holder at the end of its scope.
#pragma once

#include <memory>

#include "res/ifile.h"

using EntryStream = std::unique_ptr<IFILE>;

// The show archive's entry `name` as a new stream.  A name the archive does not
// hold ends the program, as the archive's open does.
EntryStream entry_stream(const char* name);
