/*
 * Checks edge_at, which sorts a point of a width by height window into one of eight border edges
 * or corners, or into none when the point lies inside the border.
 */
#include "host/window_edges.hpp"

#include <gtest/gtest.h>

namespace zh = zorvan::host;
using E = zh::WindowEdge;

TEST(WindowEdges, PointsOfTheBorderTakeTheirEdgeAndTheCornersReachAlongTheEdges) {
    // A 1120 x 760 window: a 6 px border; a corner reaches 16 px along both of its edges.
    struct Case {
        int x, y;
        // Empty when the point is inside the 6 px border and so belongs to no edge.
        std::optional<E> expected;
    };
    const Case cases[] = {
        {0, 0, E::NorthWest},      {15, 0, E::NorthWest},     {16, 0, E::North},         {0, 15, E::NorthWest},
        {0, 16, E::West},          {5, 380, E::West},         {6, 380, std::nullopt},    {560, 6, std::nullopt},
        {560, 5, E::North},        {1119, 0, E::NorthEast},   {1104, 3, E::NorthEast},   {1103, 3, E::North},
        {1114, 380, E::East},      {1113, 380, std::nullopt}, {1119, 744, E::SouthEast}, {1119, 743, E::East},
        {1119, 759, E::SouthEast}, {1100, 757, E::South},     {1104, 757, E::SouthEast}, {560, 754, E::South},
        {560, 753, std::nullopt},  {0, 759, E::SouthWest},    {15, 757, E::SouthWest},   {3, 744, E::SouthWest},
        {10, 10, std::nullopt},    {560, 380, std::nullopt},
    };
    // The arguments are x, y, width and height; the streamed point names the failing case.
    for (const auto& c : cases) EXPECT_EQ(zh::edge_at(c.x, c.y, 1120, 760), c.expected) << c.x << "," << c.y;
}
