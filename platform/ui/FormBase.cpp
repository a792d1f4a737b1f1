/*
 * Sets each form to free itself when closed and join the form list.
 */
#include "platform/ui/FormBase.h"

#include "platform/ui/FormRegistry.h"

FormBase::FormBase(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    FormRegistry::registerForm(this);
}
