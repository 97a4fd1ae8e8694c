// The map control on the offscreen platform, with the program's fonts.
#include <gtest/gtest.h>

#include <QApplication>

#include "map/render/text_measurer.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
