#pragma once

#include <QIcon>

// The images of the rights summaries, by the image index of the rights
// registry: 0 "EMPTY", 1 "READ", 2 "READAPPEND", 3 "READAPPENDEDITSELF",
// 4 "READAPPENDEDITALL", 5 "FULL", 6 "SOME". Each is a 14 × 14 box filled in
// proportion to the level it stands for; "SOME" is half filled diagonally.
namespace pelorn::company {

inline constexpr int kRightsImageCount = 7;

// The image of the index; an empty icon for an index outside 0..6.
QIcon RightsImage(int index);

}  // namespace pelorn::company
