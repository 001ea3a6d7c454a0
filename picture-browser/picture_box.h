// The picture box: draws one picture where FitPicture puts it, over the
// form's own background; empty until a picture is given.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

class PictureBox : public QWidget {
 public:
  using QWidget::QWidget;

  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// Draws the picture scaled into the rectangle FitPicture gives it.
void PaintFittedPicture(QPainter& painter, const QImage& picture);
