#pragma once
// A flat button whose face is filled with a colour of its own, as the element buttons of the
// periodic table are.
#include <QColor>
#include <QToolButton>

namespace editor::forms {

class TColorButton : public QToolButton {
public:
    explicit TColorButton(QWidget* parent = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColor;
};

}  // namespace editor::forms
