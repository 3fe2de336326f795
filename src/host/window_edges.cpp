/*
 * Finds which edge or corner of the frameless window a point lies on, and the CSS cursor name that
 * goes with each edge or corner.
 */
#include "host/window_edges.hpp"

namespace zorvan::host {

std::optional<WindowEdge> edge_at(int x, int y, int width, int height) {
    // A point is on the border when it lies within kResizeBorderPx of a side; with both sides
    // counted, a window narrower than twice the border can be on both at once.
    const bool left = x < kResizeBorderPx, right = x >= width - kResizeBorderPx;
    const bool top = y < kResizeBorderPx, bottom = y >= height - kResizeBorderPx;
    if (!left && !right && !top && !bottom) return std::nullopt;
    const bool near_left = x < kResizeCornerPx, near_right = x >= width - kResizeCornerPx;
    const bool near_top = y < kResizeCornerPx, near_bottom = y >= height - kResizeCornerPx;
    // Corners win over plain edges when the point is on one edge and within kResizeCornerPx along
    // the other; in an 800×600 window, (3, 10) gives left and near_top, so NorthWest.
    if ((top && near_left) || (left && near_top)) return WindowEdge::NorthWest;
    if ((top && near_right) || (right && near_top)) return WindowEdge::NorthEast;
    if ((bottom && near_left) || (left && near_bottom)) return WindowEdge::SouthWest;
    if ((bottom && near_right) || (right && near_bottom)) return WindowEdge::SouthEast;
    if (top) return WindowEdge::North;
    if (bottom) return WindowEdge::South;
    // Only left or right can remain here, because the early return already excluded points on no
    // edge.
    return left ? WindowEdge::West : WindowEdge::East;
}

std::string_view edge_cursor_name(WindowEdge edge) {
    switch (edge) {
        case WindowEdge::NorthWest: return "nw-resize";
        case WindowEdge::North: return "n-resize";
        case WindowEdge::NorthEast: return "ne-resize";
        case WindowEdge::West: return "w-resize";
        case WindowEdge::East: return "e-resize";
        case WindowEdge::SouthWest: return "sw-resize";
        case WindowEdge::South: return "s-resize";
        case WindowEdge::SouthEast: return "se-resize";
    }
    // This is reached only by a value outside the eight named edges.
    return "default";
}

}  // namespace zorvan::host
