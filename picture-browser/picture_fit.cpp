#include "picture-browser/picture_fit.h"

DrawnRect FitPicture(int pictureWidth, int pictureHeight) {
  // 64-bit products: a picture tall enough to overflow int stays exact.
  const long long w = pictureWidth, h = pictureHeight;
  const long long heightAtFullWidth = h * kPictureBoxWidth / w;
  int width = kPictureBoxWidth, height = static_cast<int>(heightAtFullWidth);
  if (heightAtFullWidth > kPictureBoxHeight) {
    width = static_cast<int>(w * kPictureBoxHeight / h);
    height = kPictureBoxHeight;
  }
  return {(kPictureBoxWidth - width) / 2, (kPictureBoxHeight - height) / 2, width, height};
}
