#pragma once
// The tabs of the palette's pages in as many rows as the width needs: the seventeen pages do not
// fit one row of a dialog 705 pixels wide, and none should hide behind scroll arrows. The bar
// stands above a tab widget whose own tab bar it replaces, and is shown and hidden with it; the
// tab widget keeps the pages, their captions, visibility and the current page.
#include <QTabWidget>
#include <QWidget>
#include <vector>

namespace editor::forms {

class TPaletteTabs : public QWidget {
public:
    TPaletteTabs(QTabWidget& pages, QWidget* parent = nullptr);

    // Where each tab stands; an empty rectangle for a hidden tab.
    QRect tabRect(int index) const;
    int rowCount() const;
    // After a tab was shown or hidden.
    void refresh();

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tabs laid out in rows for a width.
    std::vector<QRect> layout(int width) const;
    QSize tabSize(int index) const;

    QTabWidget& pages_;
    std::vector<QRect> rects_;
    bool heightPending_ = false;
};

}  // namespace editor::forms
