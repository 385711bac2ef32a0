#include "screenfit.h"

#include <algorithm>

namespace {

// The start of a span of `length` moved into [low, low + room) as little as possible.
int clampSpan(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

ScreenFit fitToScreen(QSize minimumSize, const QRect &geometry, const QRect &available)
{
    if (available.isEmpty())
        return {minimumSize, geometry};
    const QSize room = available.size();
    const QSize size = geometry.size().boundedTo(room);
    const QPoint topLeft(clampSpan(geometry.x(), size.width(), available.x(), room.width()),
                         clampSpan(geometry.y(), size.height(), available.y(), room.height()));
    return {minimumSize.boundedTo(room), QRect(topLeft, size)};
}
