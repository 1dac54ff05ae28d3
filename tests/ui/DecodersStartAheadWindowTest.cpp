// The decoding helpers are started when the main window first shows, as the program wires
// it, so that the first preview finds them loaded; nothing has been previewed yet.
#include "tests/ui/MainWindowFixture.h"

#include "preview/uDecoders.h"

namespace {

class DecodersStartAhead : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        OpenWindow();
    }
    void TearDown() override { CloseWindow(); }
};

TEST_F(DecodersStartAhead, TheWindowsFirstShowStartsBothHelpers)
{
    EXPECT_TRUE(plendor::test::WaitUntil([] {
        return Decoder(TDecoderUse::Pane).HelperStarts() >= 1 && Decoder(TDecoderUse::Thumbnails).HelperStarts() >= 1;
    })) << "the helpers were not started within 60 s of the window's first show";
}

}  // namespace
