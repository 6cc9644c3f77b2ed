/*
 * Paints a tool button in steps: the style draws the panel, the button's own colour covers its
 * inside, and the caption goes on top. SetColor only stores the colour and schedules a repaint,
 * which reads the colour and the button's state afresh.
 */
#include "editor/forms/color_button.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace editor::forms {

TColorButton::TColorButton(QWidget* parent) : QToolButton(parent), FColor(palette().color(QPalette::Button)) {}

void TColorButton::SetColor(const QColor& value) {
    FColor = value;
    update();
}

void TColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.features &= ~QStyleOptionToolButton::HasMenu;
    option.state |= QStyle::State_Raised;
    if (isDown() || isChecked()) option.state |= QStyle::State_Sunken;
    painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);
    // The fill leaves one pixel of the panel's edge at the left and top and two at the right and
    // bottom: a button 30 wide is filled from column 1 to 27.
    const QRect inner = rect().adjusted(1, 1, -2, -2);
    painter.fillRect(inner, FColor);
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    // A disabled caption is engraved: white one pixel down and right, grey over it.
    painter.setPen(Qt::white);
    painter.drawText(rect().translated(1, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

}  // namespace editor::forms
