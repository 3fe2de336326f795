#pragma once
// The frameless window's own resize border: which edge or corner a point of the window lies on,
// and the pointer shape shown there. Pure rules over window coordinates, tested without a
// display; resize_border.cpp puts them on the window.
#include <optional>
#include <string_view>

namespace zorvan::host {

// In the toolkit's order of window edges, so a value converts to it directly.
enum class WindowEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

// How deep the border reaches into the window, and how far along an edge from a corner a press
// still takes the corner, in pixels.
inline constexpr int kResizeBorderPx = 6;
inline constexpr int kResizeCornerPx = 16;

// The edge or corner at (x, y) of a window of the given size; none inside the border.
std::optional<WindowEdge> edge_at(int x, int y, int width, int height);

// The pointer shape of an edge, by its CSS cursor name.
std::string_view edge_cursor_name(WindowEdge edge);

}  // namespace zorvan::host
