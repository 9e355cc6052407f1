#pragma once
// The six pages of the notebook, each laid out from the widgets of its core controls.

#include <QBoxLayout>
#include <initializer_list>

class QWidget;

namespace dorvask::gui {

class Binder;

QWidget* MakeDatabasesPage(Binder& b);
QWidget* MakeTablesPage(Binder& b);
QWidget* MakeDomainsPage(Binder& b);
QWidget* MakeFieldsPage(Binder& b);
QWidget* MakeCreatingPage(Binder& b);
QWidget* MakeTransferPage(Binder& b);

// Small layout helpers shared by the pages.
namespace layout {
// A label made a section heading.
QWidget* Heading(QWidget* label);
// A frame with a vertical layout and compact margins.
QWidget* Panel(QWidget* parent = nullptr);
// A box layout without margins installed on the widget (a page, a row, a column).
QBoxLayout* Box(QWidget* owner, QBoxLayout::Direction direction, int spacing);
// Widgets one under another; the one at stretch_index takes the spare height, or a
// stretch below them does when it is negative.
QWidget* Stack(std::initializer_list<QWidget*> widgets, int stretch_index = -1);
// Widgets side by side, left-aligned; or with the first one taking the spare width.
QWidget* Row(std::initializer_list<QWidget*> widgets, bool stretch_first = false);
}  // namespace layout

}  // namespace dorvask::gui
