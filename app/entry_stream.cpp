/*
 * Wraps the archive entry's newly opened stream in its owning holder.
 */
#include "app/entry_stream.h"

#include "res/resource_file.h"
#include "ui/presentation.h"

EntryStream entry_stream(const char* name) {
    return EntryStream(presentation().archive->open(name));
}
