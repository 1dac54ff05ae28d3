#pragma once
// Installer databases (msi, msp) keep their tables and files as compound-file streams whose
// names are packed: each character from U+3800 to U+47FF holds two characters of the set
// 0-9 A-Z a-z . _, one from U+4800 to U+483F holds one, and U+4840 marks a table. The
// names are given back readable, tables with a leading "!".
#include <string>

namespace plendor::decode {

// The stream name (UTF-8, as libgsf gives it) unpacked; other characters stay as they are.
std::string UnpackMsiStreamName(const std::string &utf8);

}  // namespace plendor::decode
