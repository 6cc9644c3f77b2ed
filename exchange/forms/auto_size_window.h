#pragma once
// The base of the structure display control: a small control that pops up an enlarged view of
// itself beside it while the pointer is over it, and a control the user may drag about its parent
// and resize by a sizing frame shown while the pointer is over it.
//
// The control's client area is its contents rectangle: the sizing frame and the border are drawn
// in the margins around it, so that showing and hiding them moves the outer bounds, never the
// client area. Descendants paint and take mouse positions in client coordinates (toClient).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/canvas.h"

namespace exchange::forms {

// Draws into a canvas on behalf of Sender: the enlarged view's content, a control's overlay.
using TGraphicDrawNotify = std::function<void(QWidget* Sender, platform::Canvas& Canvas)>;

// The pop-up: a bordered tool window that shows itself on top without taking the focus and lets
// its owner paint its content on its colour (yellow).
class TGraphHintWindow : public QWidget {
public:
    explicit TGraphHintWindow(QWidget* owner);

    TGraphicDrawNotify OnPaint;
    QColor Color{255, 255, 0};

    // Places the view on rect (screen coordinates), kept on the screen, and shows it without
    // activating it.
    virtual void ActivateHint(QRect rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TAutoSizeWindow : public QWidget {
public:
    // The sizing frame's width and the border's, in pixels (the system metrics of this platform).
    static constexpr int kFrameSize = 4;
    static constexpr int kBorderSize = 1;

    explicit TAutoSizeWindow(QWidget* parent = nullptr);
    ~TAutoSizeWindow() override;

    int MinSizeToShowHint() const { return FMinSizeToShowHint; }
    void SetMinSizeToShowHint(int value) { FMinSizeToShowHint = value; }
    // The least side of the enlarged view; below 10 there is no view.
    int SizeDataHint() const { return FHintSize; }
    void SetSizeDataHint(int value) { FHintSize = value; }
    // Never below twice the frame plus 10.
    int MinWindowWidth() const { return FMinWidthWindow; }
    void SetMinWindowWidth(int value);
    int MinWindowHeight() const { return FMinHeightWindow; }
    void SetMinWindowHeight(int value);
    bool HasBorder() const { return FIsBorder; }
    void SetHasBorder(bool value);
    bool Size_and_Move() const { return FSizeMove; }
    void SetSize_and_Move(bool value) { FSizeMove = value; }
    const TGraphicDrawNotify& PaintHint() const { return FPaintHint; }
    void SetPaintHint(TGraphicDrawNotify value) { FPaintHint = std::move(value); }

    // The enlarged view while it is shown (tests look at it), else null.
    TGraphHintWindow* DataHint() const { return FDataHint.get(); }
    bool IsFramed() const { return FFramed; }

    // Client area and positions in it.
    QRect ClientRect() const { return QRect(QPoint(0, 0), contentsRect().size()); }
    QPoint toClient(QPoint widgetPoint) const { return widgetPoint - contentsRect().topLeft(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Paints the frame and the border in the margins; descendants call it from their paint.
    void paintMargins(QPainter& painter) const;

    bool FDragging = false;

private:
    void showHintView(QPoint mouse);
    void setFramed(bool framed);
    void updateMargins();
    enum class Grip { None, Move, Left, Top, Right, Bottom };
    Grip gripAt(QPoint widgetPoint) const;

    std::unique_ptr<TGraphHintWindow> FDataHint;
    int FMinSizeToShowHint = 100;
    int FHintSize = 150;
    int FMinWidthWindow = 2 * kFrameSize + 10;
    int FMinHeightWindow = 2 * kFrameSize + 10;
    bool FIsBorder = false;
    bool FSizeMove = false;
    bool FFramed = false;
    QPoint FDragPoint;
    Grip grip_ = Grip::None;
    TGraphicDrawNotify FPaintHint;
};

}  // namespace exchange::forms
