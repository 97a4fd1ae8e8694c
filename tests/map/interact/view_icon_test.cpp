// The thumbnail viewer: layout, selection by mouse and keys, scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>


#include "map/render/builtin_icons.h"
#include "map/interact/view_icon.h"

namespace urbis {
namespace {

// Each test gets a fresh viewer of 5 by 3 cells with the built-in pictures loaded and nothing
// scrolled. The callback records what the viewer reports, so a test can compare that report with
// the viewer's own getters.
class ViewIconTest : public ::testing::Test {
protected:
    ViewIconTest() {
        LoadBuiltinIcons(icons);
        viewer.resize(5 * 31, 3 * 31);  // 5 columns, 3 rows
        viewer.SetMpxIcon(&icons);
        viewer.SetNameLib("default");
        viewer.OnClickThumbnail = [this](int c, int r, const std::string& lib, const std::string& pic, int position) {
            clicks.push_back({c, r, position});
            lastLib = lib;
            lastPic = pic;
        };
    }
    void Key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&viewer, &event);
    }

    // Declared before the viewer, which is given its address, so it is destroyed after the viewer.
    TMpxIcon icons;
    TMpxViewIcon viewer;
    std::vector<std::array<int, 3>> clicks;
    std::string lastLib, lastPic;
};

TEST_F(ViewIconTest, TheGridFitsWholeCells) {
    EXPECT_EQ(viewer.Columns(), 5);
    EXPECT_EQ(viewer.Rows(), 3);
    EXPECT_EQ(viewer.NameLib(), "DEFAULT");
}

TEST_F(ViewIconTest, AClickSelectsTheCellUnderIt) {
    // The press lands at (67, 36). With cells of 31 pixels that is column 2, row 1, and so
    // position 1 * 5 + 2 = 7.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2 * 31 + 5, 1 * 31 + 5), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&viewer, &press);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (std::array<int, 3>{2, 1, 7}));
    EXPECT_EQ(lastLib, "DEFAULT");
    EXPECT_EQ(lastPic, "7");
    EXPECT_EQ(viewer.NomerSelect(), 7);
}

TEST_F(ViewIconTest, KeysMoveTheSelectionAndEndScrollsTheLastPictureIntoView) {
    // Right goes from 0 to 1 and Down adds a row of five, giving 6. Left and Up then return to 0.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(viewer.NomerSelect(), 6);
    Key(Qt::Key_Left);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);  // clamped at 0
    EXPECT_EQ(viewer.NomerSelect(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(viewer.NomerSelect(), 61);
    EXPECT_EQ(viewer.NamePic(), "61");
    // Row 12 of 5 columns must be the last of the three rows shown: the first shown is row 10.
    EXPECT_EQ(viewer.FirstShown(), 50);
    // Keys report through the same callback as clicks. The row is counted from the first one
    // shown: 61 - 50 = 11, which is column 1, row 2.
    EXPECT_EQ(clicks.back(), (std::array<int, 3>{1, 2, 61}));
    Key(Qt::Key_Home);
    EXPECT_EQ(viewer.FirstShown(), 0);
}

TEST_F(ViewIconTest, NamingAPictureSelectsIt) {
    viewer.SetNamePic(" 33 ");
    EXPECT_EQ(viewer.NomerSelect(), 33);
    // A name that matches no picture leaves the selection where it was.
    viewer.SetNamePic("nope");
    EXPECT_EQ(viewer.NomerSelect(), 33);
    // The selected picture's cell is drawn as selected: it looks otherwise
    // once its neighbour on the same row is selected instead.
    auto shot = [this] {
        QImage image(viewer.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        viewer.render(&image);
        return image;
    };
    const int first = viewer.FirstShown();
    const int cell = 33 - first;
    ASSERT_GE(cell, 0);
    ASSERT_LT(cell, 15);
    const QRect at((cell % 5) * 31, (cell / 5) * 31, 31, 31);
    const QImage selected = shot().copy(at);
    viewer.SetNamePic("34");
    // The pixel comparison holds only while the view stays put, since scrolling would bring
    // another picture into this rectangle.
    ASSERT_EQ(viewer.FirstShown(), first);
    EXPECT_NE(shot().copy(at), selected);
    viewer.SetNamePic("33");
    EXPECT_EQ(shot().copy(at), selected) << "and the same again when it is selected again";
}

}  // namespace
}  // namespace urbis
