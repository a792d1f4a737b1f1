#pragma once
// The pale-yellow rounded panel the patient and ICD-10 finders are drawn as: the window
// is clipped to the rounded outline and painted with a thin black edge.
class QWidget;

namespace RoundedPanel {

void paint(QWidget* w);        // from the window's paintEvent
void clipToShape(QWidget* w);  // from the window's resizeEvent

}  // namespace RoundedPanel
