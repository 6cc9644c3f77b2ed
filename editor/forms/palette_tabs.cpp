#include "editor/forms/palette_tabs.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

namespace editor::forms {

namespace {
constexpr int kUsualWidth = 705;  // the editor dialog's design width
}  // namespace

TPaletteTabs::TPaletteTabs(QTabWidget& pages, QWidget* parent) : QWidget(parent), pages_(pages) {
    setObjectName("PaletteTabs");
    pages_.tabBar()->hide();
    // As high as its rows at the width it has; until it has one, at the width of the editor dialog,
    // so that a window is not made tall for a bar that is still narrow.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(kUsualWidth));
    connect(&pages_, &QTabWidget::currentChanged, this, [this] { refresh(); });
    pages_.installEventFilter(this);
}

bool TPaletteTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pages_ && event->type() == QEvent::ShowToParent) setVisible(true);
    if (watched == &pages_ && event->type() == QEvent::HideToParent) setVisible(false);
    return QWidget::eventFilter(watched, event);
}

QSize TPaletteTabs::tabSize(int index) const {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = pages_.tabText(index);
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    const QSize contents(fontMetrics().size(Qt::TextShowMnemonic, option.text).width() + hspace, fontMetrics().height() + vspace);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

std::vector<QRect> TPaletteTabs::layout(int width) const {
    const int count = pages_.count();
    std::vector<QRect> rects(static_cast<std::size_t>(count));
    // Rows of tabs from the left, each as full as the width lets it be.
    std::vector<std::vector<int>> rows(1);
    int x = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        if (!pages_.isTabVisible(i)) continue;
        const QSize size = tabSize(i);
        height = std::max(height, size.height());
        if (x > 0 && x + size.width() > width) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        rects[static_cast<std::size_t>(i)] = QRect(x, 0, size.width(), size.height());
        x += size.width();
    }
    // The row of the current page stands next to the page, as on a card index.
    const int current = pages_.currentIndex();
    const auto holding = std::find_if(rows.begin(), rows.end(), [current](const std::vector<int>& row) {
        return std::find(row.begin(), row.end(), current) != row.end();
    });
    if (holding != rows.end()) std::rotate(holding, holding + 1, rows.end());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) continue;
        // Every row but a single one spreads over the whole width.
        const QRect& last = rects[static_cast<std::size_t>(rows[r].back())];
        const int spare = rows.size() > 1 ? std::max(0, width - (last.x() + last.width())) : 0;
        const int n = static_cast<int>(rows[r].size());
        int shift = 0;
        for (int k = 0; k < n; ++k) {
            QRect& rect = rects[static_cast<std::size_t>(rows[r][static_cast<std::size_t>(k)])];
            const int extra = spare * (k + 1) / n - spare * k / n;
            rect = QRect(rect.x() + shift, static_cast<int>(r) * height, rect.width() + extra, height);
            shift += extra;
        }
    }
    return rects;
}

int TPaletteTabs::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& rect : layout(width)) bottom = std::max(bottom, rect.bottom() + 1);
    return bottom;
}

QSize TPaletteTabs::sizeHint() const { return {width(), height()}; }

QSize TPaletteTabs::minimumSizeHint() const { return {0, height()}; }

QRect TPaletteTabs::tabRect(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < rects_.size() ? rects_[static_cast<std::size_t>(index)] : QRect();
}

int TPaletteTabs::rowCount() const {
    int rows = 0;
    for (const QRect& rect : rects_)
        if (!rect.isEmpty()) rows = std::max(rows, rect.y() / std::max(1, rect.height()) + 1);
    return rows;
}

void TPaletteTabs::refresh() {
    rects_ = layout(width());
    update();
    // The height follows once the layouts have settled: while a window is laid out the bar may be
    // narrow for a moment, and a height for that width would make the window tall for good.
    if (heightPending_) return;
    heightPending_ = true;
    QTimer::singleShot(0, this, [this] {
        heightPending_ = false;
        rects_ = layout(width());
        if (const int rows = heightForWidth(width()); rows != height()) setFixedHeight(rows);
    });
}

void TPaletteTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void TPaletteTabs::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const int current = pages_.currentIndex();
    for (int i = 0; i < pages_.count(); ++i) {
        const QRect rect = tabRect(i);
        if (rect.isEmpty()) continue;
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.rect = rect;
        option.text = pages_.tabText(i);
        const bool first = rect.x() == 0, last = rect.right() + 1 >= width();
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        if (i == current) option.state |= QStyle::State_Selected;
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

void TPaletteTabs::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < pages_.count(); ++i)
        if (tabRect(i).contains(event->position().toPoint())) {
            pages_.setCurrentIndex(i);
            return;
        }
    QWidget::mousePressEvent(event);
}

}  // namespace editor::forms
