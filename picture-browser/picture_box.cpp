#include "picture-browser/picture_box.h"

#include <QPainter>

#include "picture-browser/picture_fit.h"

void PictureBox::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  const DrawnRect drawn = FitPicture(picture_.width(), picture_.height());
  QPainter painter(this);
  painter.drawImage(QRect(drawn.left, drawn.top, drawn.width, drawn.height), picture_);
}
