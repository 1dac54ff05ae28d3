#pragma once
// Word 97-2003 documents: the FIB at the start of the WordDocument stream and the piece table
// (the Clx in the table stream) that maps character positions to 8-bit or UTF-16 runs.
#include <QStringList>

#include <cstdint>
#include <span>
#include <string>

namespace plendor::decode::docs {

struct WordFib {
    bool Encrypted = false;   // fEncrypted or fObfuscated
    bool Table1 = false;      // the piece table lies in "1Table", else "0Table"
    std::uint32_t CcpText = 0;
    std::uint32_t FcClx = 0;
    std::uint32_t LcbClx = 0;
};

// False with *error when the stream holds no Word 97 FIB.
bool ReadWordFib(std::span<const std::uint8_t> wordDocument, WordFib &fib, std::string *error);
// The main text (character positions 0 .. ccpText) through the piece table, as lines; false
// with *error when the piece table is damaged.
bool ReadWordPieces(std::span<const std::uint8_t> wordDocument, std::span<const std::uint8_t> table,
                    const WordFib &fib, QStringList &lines, std::string *error);

}  // namespace plendor::decode::docs
