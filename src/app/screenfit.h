#pragma once

#include <QRect>
#include <QSize>

// A window's minimum size and restored bounds, given way to the available area of its screen.
struct ScreenFit
{
    QSize minimumSize;
    QRect geometry;
};

// What a window that asks for `minimumSize` and `geometry` (outer size, frame included) gets on
// a screen whose available area is `available`: the minimum shrinks to the available size where
// it is larger; the bounds shrink to it as well and then move, one axis at a time, only as far as
// needed to lie wholly inside it. Whatever already fits stays exactly as asked.
ScreenFit fitToScreen(QSize minimumSize, const QRect &geometry, const QRect &available);
