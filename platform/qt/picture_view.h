#pragma once
// A picture area: shows a metafile or a raster picture, at its own size at the top-left corner or
// scaled to the area keeping its proportions. Setting a picture replaces the previous one whole,
// and clear() leaves the area empty, so nothing of an earlier picture shows through.
#include <QImage>
#include <QWidget>

#include "platform/qt/emf_picture.h"

namespace platform::qt {

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const EmfPicture& picture);
    void setImage(const QImage& image);
    void clear();
    bool isEmpty() const { return picture_.isNull() && image_.isNull(); }
    // Scaled: the picture fills the area as far as its proportions allow; otherwise own size.
    void setScaled(bool scaled);

    QSize pictureSize() const;
    QSize sizeHint() const override;
    // Unscaled, the area is at least as large as its picture (a scroll area then scrolls it).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EmfPicture picture_;
    QImage image_;
    bool scaled_ = false;
};

}  // namespace platform::qt
