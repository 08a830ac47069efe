// The host's destroy notification with the real editor open: ClosePlugIn destroys the
// editor's windows before the plug-in object goes.
#include "tests/support/editor_fixture_win32.h"

namespace {

class ClosePlugInTest : public EditorFixture {};

TEST_F(ClosePlugInTest, DestroysTheEditorsWindows) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    const HWND frame = Frame(), dialog = Dialog();
    ASSERT_TRUE(IsWindow(frame));
    ASSERT_TRUE(IsWindow(dialog));
    CloseEditor();
    EXPECT_EQ(CurrentPlugIn(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(frame));
}

}  // namespace
