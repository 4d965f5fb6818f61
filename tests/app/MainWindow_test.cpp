#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "core/Unicode.h"
#include "platform/ui/Icons.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/MainWindowChecks.h"

namespace velmo::app {
namespace {

using namespace velmo::vcl;

TEST(MainWindow, BuildsFromItsStoredFormOnWelcomePage) {
    mainwintest::CheckBuildsFromItsStoredFormOnWelcomePage();
}

TEST(MainWindow, LayoutPagesAndCredit) { mainwintest::CheckLayoutPagesAndCredit(); }

TEST(MainWindow, DropOnPdfPage) { mainwintest::CheckDropOnPdfPage(); }

TEST(MainWindow, ProgramIconIsOurs) {
    SetWindowHost(std::make_shared<TNullHost>());
    HICON Icon = MakeProgramIcon();
    ASSERT_NE(Icon, nullptr);
    TBitmap Colour, Mask;
    bool Alpha = true;
    ASSERT_TRUE(GetIconImages(Icon, Colour, Mask, Alpha));
    EXPECT_EQ(Colour.Width(), 32);
    EXPECT_EQ(Colour.Height(), 32);
    // Transparent at the corners, the sheet opaque in the middle.
    EXPECT_NE(Mask.GetPixel(0, 0), 0);
    EXPECT_EQ(Mask.GetPixel(16, 20), 0);
    // The application's hidden window hands it out.
    Application()->Icon().SetHandle(Icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(Application()->Handle(), WM_GETICON, ICON_BIG, 0)),
              Icon);
    Application()->Icon().SetHandle(nullptr);
}

}  // namespace
}  // namespace velmo::app
