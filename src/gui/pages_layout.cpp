// Small layout helpers shared by the pages.

#include <QFrame>
#include <QVBoxLayout>

#include "gui/pages.h"

namespace dorvask::gui::layout {

// Changes the font of the given label itself, not of a copy, and hands the same pointer back so
// that the call can stand inside an addWidget.
QWidget* Heading(QWidget* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget* Panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(6, 4, 6, 6);
    box->setSpacing(3);
    return frame;
}

// Giving the owner to the constructor installs the layout, so the widget must not have one yet.
QBoxLayout* Box(QWidget* owner, QBoxLayout::Direction direction, int spacing) {
    auto* box = new QBoxLayout(direction, owner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

QWidget* Stack(std::initializer_list<QWidget*> widgets, int stretch_index) {
    auto* w = new QWidget;
    QBoxLayout* box = Box(w, QBoxLayout::TopToBottom, 3);
    int i = 0;
    // The default index of -1 equals no position, so each child gets factor 0 and the stretch
    // below takes the height; with index 1 the second child gets factor 1 instead.
    for (QWidget* child : widgets)
        box->addWidget(child, i++ == stretch_index ? 1 : 0);
    if (stretch_index < 0) box->addStretch(1);
    return w;
}

QWidget* Row(std::initializer_list<QWidget*> widgets, bool stretch_first) {
    auto* w = new QWidget;
    QBoxLayout* box = Box(w, QBoxLayout::LeftToRight, 4);
    bool first = true;
    for (QWidget* child : widgets) {
        box->addWidget(child, first && stretch_first ? 1 : 0);
        first = false;
    }
    if (!stretch_first) box->addStretch(1);
    return w;
}

}  // namespace dorvask::gui::layout
