// The lines F12 prints, and the names of the files it writes.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "app/window_picture.h"
#include "tests/support/temp_folder.h"

namespace {

// Rewinds first because the code under test leaves the position after what it wrote. Reading on to
// the end puts the position back there, so the same stream can take more output later.
std::string text_of(std::FILE* f) {
    std::rewind(f);
    std::string text;
    // An int, so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

TEST(WindowPicture, NamedByTheLocalDateAndTime) {
    const char* tz = getenv("TZ");
    // Copied before setenv, which can invalidate the pointer from getenv; afterwards tz only tells
    // whether the variable was set.
    const std::string saved = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 1798196405 is 39605 seconds past midnight UTC: 11 hours and 5 seconds, hence 11-00-05.
    EXPECT_EQ(window_picture_stem("sprite-demo", 1798196405), "sprite-demo-2026-12-25-11-00-05");
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(WindowPicture, OneLineOnEitherStream) {
    const test_support::TempFolder folder;
    const platform::Bitmap frame(4, 3);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    save_window_picture(frame, "sprite-demo", folder.path(), out, err);
    const std::string said = text_of(out);
    // The stem carries the current time, so only the text around it is compared.
    EXPECT_TRUE(said.starts_with("sprite-demo: saved the window's picture as " + folder.path() + "/sprite-demo-"))
        << said;
    EXPECT_TRUE(said.ends_with(".png\n")) << said;
    EXPECT_EQ(text_of(err), "");

    std::FILE* out2 = std::tmpfile();
    // Nothing creates "gone", so opening a file in it fails. The err stream is reused: it was
    // empty until now, so it holds this complaint alone.
    save_window_picture(frame, "sprite-demo", folder.file("gone"), out2, err);
    EXPECT_EQ(text_of(out2), "");
    const std::string complaint = text_of(err);
    EXPECT_TRUE(complaint.starts_with("sprite-demo: cannot save the window's picture: Cannot write " +
                                      folder.file("gone") + "/sprite-demo-"))
        << complaint;
    EXPECT_TRUE(complaint.ends_with(".png: No such file or directory\n")) << complaint;
    for (std::FILE* f : {out, err, out2}) std::fclose(f);
}

}  // namespace
