/*
 * Keeps the picture at its own size and scales it anew at each repaint.
 */
#include "picture-browser/picture_box.h"

#include "picture-browser/picture_fit.h"

void PictureBox::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  // FitPicture divides by the width, which is 0 for a null picture.
  if (picture_.isNull()) return;
  QPainter painter(this);
  PaintFittedPicture(painter, picture_);
}

void PaintFittedPicture(QPainter& painter, const QImage& picture) {
  const DrawnRect drawn = FitPicture(picture.width(), picture.height());
  painter.drawImage(QRect(drawn.left, drawn.top, drawn.width, drawn.height), picture);
}
