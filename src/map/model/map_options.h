// The map's display and interaction settings that the core itself reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace urbis {

struct tMpxMapOptions {
    bool mpLocked = false;
    bool mpAllMapAfterLoad = false;
    bool LockScrollOutMap = false;
    bool UseGDIPlus = false;
    bool mpNumberDom = false;
    // Hit testing and the 3-D view.
    int32_t ZoneFindLine = 3;  // pixels of extra catch width for lines and curves
    double MinScaleIcon = 1.0;
    bool View3D = false;
    float MinScale3D = 299;
    int32_t View3DAngle = 0;  // degrees
    // Drawing.
    int32_t ObjectView = 3;          // pixels: smaller objects are not drawn
    float mpLineWidthMin = 0.0001f;  // a line with a width is drawn from this on-screen width on
    uint8_t AlphaBlending = 255;
    int32_t AntiAliasing = 0;        // smoothing mode 0..4 of the quality renderer
    bool Texture = false;
    bool mpGuideLines = true;
    bool ShowPointsObject = false;
    int32_t SizeRect = 4;
    // House numbers.
    double MinScaleAddress = 299.0;    // labels only above this scale
    int32_t mpNumberDomSizeFont = 8;   // points; set through SetNumberDomSizeFont
    bool mpNumberDomFill = true;
    bool mpNumberDomBorder = true;
    int32_t mpNumberDomBorderColor = 0xFFFFFF;
    bool mpNumberDomBold = false;
    void SetNumberDomSizeFont(int32_t points) { mpNumberDomSizeFont = std::max(points, 6); }
    // Any angle turns into one within -359..359, keeping its sign.
    void SetView3DAngle(int32_t degrees) { View3DAngle = degrees % 360; }
    // Editing.
    bool mpEdit = true;          // drawing and editing allowed (the directory's main window turns it off)
    int32_t UndoLevels = 20;     // entries the undo history keeps; 0 keeps none
    bool BorderSelectedObject = true;  // outline of the selected object
    bool ShowRegion = true;            // outline around a selection of several objects
    std::string FontSystem = "Arial Cyr";
    std::string FontSystem1 = "Arial Cyr";
};

}  // namespace urbis
