#pragma once
// The summary of an Office Open XML package: docProps/core.xml (title, authors, dates) and
// docProps/app.xml (application, template, pages, company, manager).
#include "preview/decode/archive/ArchiveReader.h"

#include <QString>

#include <map>
#include <string>

namespace plendor::decode::docs {

// False when the package has neither part.
bool ReadOfficeProperties(ArchiveReader &zip, std::map<std::string, QString> &out);

}  // namespace plendor::decode::docs
