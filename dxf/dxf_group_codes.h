// The group-code lines the scan loop and the searches look for, written as
// DXF writes them: right-aligned in three columns. They are compared as whole
// lines, so " 10" and "10" are different lines; an entity's own groups are
// read by their numbers instead.
#pragma once

namespace group {
// "  0" starts every entity.
constexpr char kEntityStart[] = "  0";
// The first point: the header extents' x and y.
constexpr char kX1[] = " 10";
constexpr char kY1[] = " 20";
}  // namespace group
