#pragma once

namespace Platform {

// What lies under a point of a window whose frame the program draws itself.
enum class FrameArea {
    None, // outside the window
    Client,
    Caption,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

} // namespace Platform
