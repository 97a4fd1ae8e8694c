// Rendering needs a Qt application for fonts and pictures; the tests run offscreen.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "map/render/text_measurer.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
