// Start-up: the layout stage's figures, the preparation row, and start-up
// failures, on the in-memory display.

#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace {

using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::test_sprite;

// A 32-pixel sprite gains a 4-pixel margin on each side, so the box is 32 + 2 x 4 = 40. Centred in
// the 350 x 180 view it starts at (350 - 40) / 2 = 155 and (180 - 40) / 2 = 70. The pad and the
// work buffer below are placed from the same box size.
TEST(Layout, ThirtyTwoPixelSpriteGivesTheDocumentedFigures) {
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
    p.start();
    const frmBase& f = *p.form;
    const SceneState& s = f.state();
    EXPECT_EQ(s.BoxWidth, 40);
    EXPECT_EQ(s.BoxHeight, 40);
    EXPECT_EQ(s.BoxX, 155);
    EXPECT_EQ(s.BoxY, 70);

    // Indexed left, up, right, down. Columns stand at 16 + k x 40 and rows at 212 + k x 40 for k =
    // 0, 1, 2, which makes a cross: the up button is in column 1, row 0, at (56, 212).
    const float lefts[4] = {16, 56, 96, 56};
    const float tops[4] = {252, 212, 252, 292};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.btnGo[i].Left(), lefts[i]) << "button " << i;
        EXPECT_EQ(f.btnGo[i].Top(), tops[i]) << "button " << i;
        // At 15 twips to the pixel, 495 twips are 33 pixels. The sprite's size moves the buttons
        // but does not resize them.
        EXPECT_EQ(f.btnGo[i].Width(), 33) << "buttons keep their 495-twip design size";
    }
    // The buffer's inside must match the 40 x 40 box exactly, and its top is that of the pad's
    // middle row.
    EXPECT_EQ(f.picSave.ScaleWidth(), 40);
    EXPECT_EQ(f.picSave.ScaleHeight(), 40);
    EXPECT_EQ(f.picSave.Top(), 252);
    EXPECT_EQ(f.picSave.Left(), 145);
}

// The box is 33 + 8 = 41 pixels, so (350 - 41) / 2 = 154.5 and (180 - 41) / 2 = 69.5. The halves
// must be kept, not rounded; a float holds them exactly, so no tolerance is needed.
TEST(Layout, OddSpriteCentresTheBoxOnHalfPixels) {
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(33, 33));
    p.start();
    EXPECT_EQ(p.form->state().BoxX, 154.5f);
    EXPECT_EQ(p.form->state().BoxY, 69.5f);
}

// Each start offset is half of what the world has beyond the view: (1001 - 350) / 2 = 325.5 and
// (600 - 180) / 2 = 210. A world of exactly the view's size gives 0, and one pixel more gives 0.5.
TEST(Layout, TheViewStartsOnTheMiddleOfTheWorld) {
    struct Case {
        int width, height;
        float offset_x, offset_y;
    };
    const Case cases[] = {
        {350, 180, 0, 0},
        {1001, 600, 325.5f, 210},
        {1024, 768, 337, 294},
        {351, 181, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        HeadlessProgram p(coordinate_world(c.width, c.height), test_sprite(32, 32));
        p.start();
        const SceneState& s = p.form->state();
        EXPECT_EQ(s.MapWidth, c.width);
        EXPECT_EQ(s.MapHeight, c.height);
        EXPECT_EQ(s.OffsetX, c.offset_x) << c.width << " x " << c.height;
        EXPECT_EQ(s.OffsetY, c.offset_y) << c.width << " x " << c.height;
    }
}

TEST(Layout, ViewWindowAndBufferAreSizedFromTheirBorders) {
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
    p.start();
    frmBase& f = *p.form;
    EXPECT_EQ(f.state().ViewWidth, 350);
    EXPECT_EQ(f.state().ViewHeight, 180);
    EXPECT_EQ(f.picGameWindow.ScaleWidth(), 350);
    EXPECT_EQ(f.picGameWindow.ScaleHeight(), 180);
    // The view's border takes 4 pixels each way, so the window asks for a
    // client area of 354 + 32 = 386 by 184 x 1.6 + 48 = 342.4 pixels; the
    // window system gives whole pixels.
    EXPECT_EQ(f.picGameWindow.Width(), 354);
    EXPECT_EQ(f.picGameWindow.Height(), 184);
    EXPECT_EQ(f.picGameWindow.Left(), 16);
    EXPECT_EQ(f.picGameWindow.Top(), 16);
    EXPECT_EQ(f.ScaleWidth(), 386);
    EXPECT_EQ(f.ScaleHeight(), 342);
    // The form's own scale size and the window the display was asked for must agree, both with the
    // 0.4 pixel dropped.
    EXPECT_EQ(p.display.window().width, 386);
    EXPECT_EQ(p.display.window().height, 342);
    EXPECT_FALSE(f.picBack.Visible());
    EXPECT_TRUE(f.picSave.Visible());
}

// A window manager tells its border only once the window is shown, as the
// SDL display finds it. The window is then centred by its outer size, as the
// start-up formula centres it; its client area keeps its size and content.
TEST(Layout, ABorderToldOnlyOnceShownStillCentresTheWindow) {
    // Insets run left, top, right, bottom. The expected client corner is the centred outer corner
    // plus the left and top border. In the second case the outer size is 394 x 376, so the client
    // area starts at 443 + 4 = 447 and 324 + 30 = 354.
    const struct {
        platform::Insets border;
        int client_x, client_y;
    } cases[] = {
        // 388 x 363 outside: left (1280 - 388) / 2 = 446, top (1024 - 363) / 2
        // = 330.5, which becomes 330 as a place in twips does.
        {{1, 20, 1, 1}, 446 + 1, 330 + 20},
        {{4, 30, 4, 4}, (1280 - 394) / 2 + 4, (1024 - 376) / 2 + 30},
        {{0, 0, 0, 0}, (1280 - 386) / 2, (1024 - 342) / 2},  // no window manager: nothing moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("border " + std::to_string(c.border.left) + "/" + std::to_string(c.border.top));
        HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32), platform::Insets{});
        p.start();
        p.pump();
        // Taken after a pump with no border yet, so the comparison at the end shows only what the
        // border's arrival changes.
        const platform::Bitmap before = p.display.screen();
        p.display.set_border(c.border);
        // The form learns of the border, and moves the window, while this pump handles events.
        p.pump();
        const platform::WindowSpec& w = p.display.window();
        EXPECT_EQ(w.x, c.client_x);
        EXPECT_EQ(w.y, c.client_y);
        EXPECT_EQ(w.width, 386);
        EXPECT_EQ(w.height, 342);
        // The window's x is that of the client area, while the form's Left is that of the outer
        // edge, in twips. For the first case this is (447 - 1) x 15 = 6690.
        EXPECT_EQ(p.form->Left(), (c.client_x - c.border.left) * 15.0f);
        EXPECT_EQ(p.form->Width(), (386 + c.border.left + c.border.right) * 15.0f);
        EXPECT_TRUE(p.display.screen() == before) << "the client area changed";
    }
}

// Here the border is known before start-up, so the window must be in place without a later pump.
// The outer size is 394 x 376, which puts the outer corner at (443, 324).
TEST(Layout, TheWindowIsCentredOnTheScreenWithItsBorder) {
    const platform::Insets border{4, 30, 4, 4};
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32), border);
    p.start();
    const platform::WindowSpec& w = p.display.window();
    const int outer_w = w.width + border.left + border.right;
    const int outer_h = w.height + border.top + border.bottom;
    EXPECT_EQ(w.x - border.left, (1280 - outer_w) / 2);
    EXPECT_EQ(w.y - border.top, (1024 - outer_h) / 2);
    EXPECT_EQ(p.form->Width(), outer_w * 15.0f);
    EXPECT_EQ(p.form->Height(), outer_h * 15.0f);
    EXPECT_EQ(w.title, "遊戲貼圖範例");
}

// Nothing moves until an arrow is pressed: the press sets the steps and enables the timer.
TEST(Layout, TheTimerWaitsDisabledAndTheStepsAreZero) {
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
    p.start();
    EXPECT_FALSE(p.form->timeMover.Enabled());
    EXPECT_EQ(p.form->timeMover.Interval(), 36);
    EXPECT_EQ(p.form->state().StepX, 0);
    EXPECT_EQ(p.form->state().StepY, 0);
}

TEST(Layout, TheFourSpriteImagesStandInARowBesideTheBuffer) {
    for (int w : {32, 21}) {
        HeadlessProgram p(coordinate_world(400, 300), test_sprite(w, w));
        p.start();
        const frmBase& f = *p.form;
        // Read from the form rather than written out, so one formula serves both sprite sizes. The
        // outer width is used, not ScaleWidth, so any border of the buffer is counted.
        const float L = f.picSave.Left();
        const float T = f.picSave.Top();
        const float P = f.picSave.Width();
        const platform::Image* row[4] = {&f.imgVimo, &f.imgMask, &f.imgWhite, &f.imgBlack};
        for (int i = 0; i < 4; ++i) {
            // Each image has a 16-pixel gap before it. Measured from the buffer's right edge, the
            // images start at 16, 64, 112 and 160 for a 32-pixel sprite, and at 16, 53, 90 and 127
            // for a 21-pixel one.
            EXPECT_EQ(row[i]->Left(), L + P + i * w + 16 * (i + 1)) << "image " << i << ", sprite " << w;
            EXPECT_EQ(row[i]->Top(), T) << "image " << i;
            EXPECT_EQ(row[i]->Width(), w);
            EXPECT_EQ(row[i]->Height(), w);
        }
    }
}

TEST(Layout, NeighbouringButtonsOverlapForASmallSprite) {
    // A 10-pixel sprite makes an 18-pixel box, narrower than a 33-pixel button:
    // the pad is still laid out by the formulas.
    HeadlessProgram p(coordinate_world(400, 300), test_sprite(10, 10));
    p.start();
    // Button 1 covers x from 34 to 67 and button 2 starts at 52, so they share 15 pixels across.
    EXPECT_EQ(p.form->btnGo[1].Left(), 18 + 16);
    EXPECT_EQ(p.form->btnGo[2].Left(), 2 * 18 + 16);
    EXPECT_EQ(p.form->btnGo[3].Top(), 180 + 32 + 2 * 18);
}

// One way to spoil a start-up. When missing_file is null, bytes replace the file's content, and an
// empty list then means a file of no length. Otherwise bytes are ignored and the file is removed.
// The removal goes by file, so both names must be the same.
struct BadStart {
    const char* what;
    const char* missing_file;    // not written at all
    std::vector<std::uint8_t> bytes;  // or written with these bytes
    const char* file;
    platform::ErrorNumber number;
};

TEST(StartUp, AMissingOrBadBitmapEndsStartUpWithoutAWindow) {
    // Too short for a bitmap's 14-byte file header, and without its "BM" mark.
    const std::vector<std::uint8_t> not_a_bitmap = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    const BadStart cases[] = {
        {"no world", "world.bmp", {}, "world.bmp", platform::ErrorNumber::FileNotFound},
        {"no sprite", "ship01.bmp", {}, "ship01.bmp", platform::ErrorNumber::FileNotFound},
        {"world is not a bitmap", nullptr, not_a_bitmap, "world.bmp", platform::ErrorNumber::InvalidPicture},
        {"sprite is empty", nullptr, {}, "ship01.bmp", platform::ErrorNumber::InvalidPicture},
    };
    for (const BadStart& c : cases) {
        // A new program for each case starts from two good bitmaps, so just one file is at fault.
        // They are read in start(), which leaves time to spoil one here.
        HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
        const std::string path = p.folder.file(c.file);
        if (c.missing_file)
            std::remove(path.c_str());
        else
            p.folder.write(c.file, c.bytes);
        // Caught by hand because the number and the text are both checked. ADD_FAILURE does not
        // leave the loop, so the window count is still checked if start-up goes on.
        try {
            p.start();
            ADD_FAILURE() << c.what << ": start-up went on";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(p.display.shows(), 0) << c.what << ": a window was shown";
    }
}

// Bitmaps the user named are read in place of the program folder's own,
// with the same checks, and a failure names the file as it was given.
TEST(StartUp, NamedBitmapsAreReadInPlaceOfTheFoldersOwn) {
    struct Case {
        const char* what;
        bool world, sprite;  // named
        float map_width, box_width;
    };
    // The named bitmaps differ in size from the folder's, so the state tells which were read: a
    // map width of 500 against 400, and a box of 16 + 8 = 24 against 32 + 8 = 40.
    const Case cases[] = {{"world named", true, false, 500, 40},
                          {"sprite named", false, true, 400, 24},
                          {"both named", true, true, 500, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
        test_support::TempFolder mine;
        StartPictures pictures;
        // A picture left unnamed keeps its default, and the program folder's own file is read for
        // it.
        if (c.world) pictures.world = mine.write_bmp("my world.bmp", coordinate_world(500, 200));
        if (c.sprite) pictures.sprite = mine.write_bmp("my ship.bmp", test_sprite(16, 16));
        // The old form must go first. Assigning alone would build the new one while the old still
        // lived, with both on the same runtime.
        p.form.reset();
        p.form = std::make_unique<frmBase>(p.runtime, pictures);
        p.start();
        EXPECT_EQ(p.form->state().MapWidth, c.map_width);
        EXPECT_EQ(p.form->state().BoxWidth, c.box_width);
    }
    // The program folder still holds good bitmaps, so this also shows that a bad name is not
    // quietly replaced by the folder's file.
    for (const bool world : {true, false}) {
        HeadlessProgram p(coordinate_world(400, 300), test_sprite(32, 32));
        StartPictures pictures;
        (world ? pictures.world : pictures.sprite) = "no such.bmp";
        p.form.reset();
        p.form = std::make_unique<frmBase>(p.runtime, pictures);
        try {
            p.start();
            ADD_FAILURE() << "start-up went on without " << (world ? "the world" : "the sprite");
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(e.number(), platform::ErrorNumber::FileNotFound);
            // The whole text is compared: the name must appear as given, with no folder put before
            // it.
            EXPECT_EQ(std::string(e.what()), "Cannot load picture \"no such.bmp\": the file does not exist");
        }
        EXPECT_EQ(p.display.shows(), 0);
    }
}

}  // namespace
