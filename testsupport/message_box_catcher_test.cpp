/*
 * Tests message_box_catcher against real message boxes. Each box must be recorded in the order it
 * was shown and answered with OK, whether it is wide or ANSI, task-modal, or shown by code inside
 * a loaded DLL. Expected texts with non-ASCII characters go through utf8_to_ansi, because the
 * catcher keeps ANSI bytes.
 */
#include "message_box_catcher.h"
#include "loaded_library.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(MessageBoxCatcher, RecordsCaptionTextButtonsInOrderAndPressesOk)
{
    message_box_catcher catcher;
    // Non-ASCII text checks that the recorded text is the ANSI form of what the box showed.
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"\x6A21\x677F first", L"caption one", MB_OK));
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "second", "caption two", MB_OKCANCEL | MB_ICONWARNING));
    ASSERT_EQ(2u, catcher.boxes().size());
    EXPECT_EQ("caption one", catcher.boxes()[0].caption);
    EXPECT_EQ(utf8_to_ansi("模板 first"), catcher.boxes()[0].text);
    EXPECT_TRUE(catcher.boxes()[0].has_ok);
    EXPECT_FALSE(catcher.boxes()[0].has_cancel);
    EXPECT_EQ("second", catcher.boxes()[1].text);
    EXPECT_TRUE(catcher.boxes()[1].has_cancel);
}

TEST(MessageBoxCatcher, ReadsTaskModalBoxes)
{
    // Wine activates a task-modal box before it has set the text and buttons.
    message_box_catcher catcher;
    // Task-modal boxes are only correct here because the destroy-time reread replaces what was
    // read at activation.
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"\x6A21\x677F task", L"caption", MB_OK | MB_TASKMODAL));
    ASSERT_EQ(1u, catcher.boxes().size());
    EXPECT_EQ("caption", catcher.boxes()[0].caption);
    EXPECT_EQ(utf8_to_ansi("模板 task"), catcher.boxes()[0].text);
    EXPECT_TRUE(catcher.boxes()[0].has_ok);
    EXPECT_FALSE(catcher.boxes()[0].has_cancel);
}

TEST(MessageBoxCatcher, CatchesBoxesShownInsideALoadedDll)
{
    loaded_library library("box_from_dll.dll");
    ASSERT_TRUE(library);
    using show_fn = int (*)(const wchar_t*, const wchar_t*, unsigned);
    auto show = library.entry<show_fn>("show_box_from_dll");
    ASSERT_NE(nullptr, show);
    // Created after the DLL loaded: the hook covers the thread, so calls into the DLL are caught
    // too.
    message_box_catcher catcher;
    EXPECT_EQ(IDOK, show(L"\x65E0\x6CD5", L"box_from_dll", MB_OKCANCEL));
    EXPECT_EQ(IDOK, show(L"again", L"box_from_dll", MB_OK | MB_ICONEXCLAMATION));
    ASSERT_EQ(2u, catcher.boxes().size());
    EXPECT_EQ(utf8_to_ansi("无法"), catcher.boxes()[0].text);
    EXPECT_EQ("box_from_dll", catcher.boxes()[0].caption);
    EXPECT_TRUE(catcher.boxes()[0].has_cancel);
    EXPECT_EQ("again", catcher.boxes()[1].text);
    EXPECT_FALSE(catcher.boxes()[1].has_cancel);
}

TEST(MessageBoxCatcher, RunsUnderTheChineseCodePage)
{
    // The ANSI expectations of the other tests assume this code page.
    EXPECT_EQ(936u, GetACP());
    EXPECT_EQ(std::string("\xC4\xA3\xB0\xE5"), utf8_to_ansi("模板"));
}
