#pragma once
// The six pages of the notebook, each laid out from the widgets of its core controls.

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
}  // namespace layout

}  // namespace dorvask::gui
