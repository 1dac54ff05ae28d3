// The password message of the decoding helper's protocol, as the helper reads it from the
// program: whole, or refused when its length or its text is not what it says.
#include "preview/decode/protocol/DecodeMessages.h"

#include <gtest/gtest.h>

using namespace plendor::decode;

namespace {

bool Read(const std::vector<std::uint8_t> &bytes, SecretMsg *out)
{
    FrameReader reader(&MaxProgramPayload);
    Frame frame;
    if (!reader.Feed(bytes.data(), bytes.size()) || !reader.Next(frame))
        return false;
    ProgramMessage m;
    if (!ParseProgramMessage(frame, m, nullptr) || !std::holds_alternative<SecretMsg>(m))
        return false;
    *out = std::get<SecretMsg>(m);
    return true;
}

TEST(SessionPasswordMessage, ComesThroughWholeOrIsRefused)
{
    SecretMsg got;
    ASSERT_TRUE(Read(Encode(SecretMsg{7, "pässwörd"}), &got));
    EXPECT_EQ(got.Session, 7u);
    EXPECT_EQ(got.Utf8, "pässwörd");
    ASSERT_TRUE(Read(Encode(SecretMsg{8, ""}), &got));
    EXPECT_TRUE(got.Utf8.empty());

    std::vector<std::uint8_t> badText = Encode(SecretMsg{1, "ab"});
    badText.back() = 0xFF;  // no UTF-8
    std::vector<std::uint8_t> longer = Encode(SecretMsg{1, "ab"});
    longer[8 + 8] = 3;  // the string says one byte more than the frame holds
    const std::vector<std::uint8_t> tooLong = Encode(SecretMsg{1, std::string(MaxSecretBytes + 1, 'x')});
    for (const auto &bytes : {badText, longer, tooLong})
        EXPECT_FALSE(Read(bytes, &got));
}

}  // namespace
