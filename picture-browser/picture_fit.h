// Where the picture box draws a picture: scaled to the box's full width or
// full height, whichever keeps the whole picture inside, and centred. Small
// pictures are enlarged the same way. All sizes are whole pixels, every
// division rounds down.
#pragma once

constexpr int kPictureBoxWidth = 744;
constexpr int kPictureBoxHeight = 552;

struct DrawnRect {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const DrawnRect&) const = default;
};

// The rectangle of the box that a picture of pictureWidth x pictureHeight
// (both above 0) is drawn into.
DrawnRect FitPicture(int pictureWidth, int pictureHeight);
