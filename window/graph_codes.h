// The codes the window operations take, by name. The window's trace prints
// them as the numbers they are.
#pragma once

// Driver codes of OpenGraphWindow.
constexpr int kPaletteDriver = 3;  // 8-bit colours that index a 256-entry palette
constexpr int kRgbDriver = 9;      // RGB colour values, red in the low byte
// The mode every program opens: 800x600.
constexpr int kMode800x600 = 6;

// Fonts of SetTextFont.
constexpr int kCourierNewFont = 0;
constexpr int kArialFont = 3;

// Anchors of SetTextAnchor, horizontal ...
constexpr int kAnchorLeft = 0;
constexpr int kAnchorCentre = 1;
constexpr int kAnchorRight = 2;
// ... and vertical.
constexpr int kAnchorTop = 0;
constexpr int kAnchorBottom = 1;
constexpr int kAnchorBaseline = 2;

// Patterns of SetFillMode.
constexpr int kBackgroundFill = 0;
constexpr int kSolidFill = 1;

// PresentGraph's kind that shows what OpenGL has drawn.
constexpr int kPresentGLFrame = 2;
