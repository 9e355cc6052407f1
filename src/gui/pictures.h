#pragma once
// The small pictures drawn into grid cells: a check mark, a key, a green dot for a domain
// that is already in the database, a warning triangle.

#include <QRect>

#include "controls/controls.h"

class QPainter;

namespace dorvask::gui {

// The side of a picture in pixels.
inline constexpr int kPictureSize = 14;

// Draws the picture into a kPictureSize square at the top-left corner of the cell.
void DrawCellPicture(QPainter& painter, const QRect& cell, CellPicture picture);

}  // namespace dorvask::gui
