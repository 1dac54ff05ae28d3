#pragma once
// A found file's main data as a source for decoders, read through the engine's found-file
// reader.
#include "preview/source/FoundFileSource.h"

#include <memory>

// Made on the user-interface thread from a file number (it copies what it needs of the
// entry); read from one other thread at a time. nullptr for a wrong number, a folder or a file
// whose data is known not to be the file (the reader's Damage, FoundFileDataProblem).
std::shared_ptr<plendor::FoundFileSource> OpenFoundFileSource(int FileNumber);
