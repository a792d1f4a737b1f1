/*
 * Opens the layout designer modally and reports whether the user accepted.
 */
#include "reporting/LayoutDesigner.h"

#include "reporting/LayoutDesignerU.h"

bool ShowLayoutDesigner(QWidget* parent, TRBuilderDM& dm)
{
    TLayoutDesignerForm form(dm, parent);
    return form.exec() == QDialog::Accepted;
}
