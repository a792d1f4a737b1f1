#pragma once
// What a window's controller answers when its data cannot be saved yet: the first problem
// and the field it is about. The window shows the message and puts the focus on the control
// bound to that field (EditFormBase does both).
//
// Controllers include no QtWidgets header, so this header includes none either.
//
//   std::optional<ValidationProblem> TWardLogic::validate() const
//   {
//       if (name().trimmed().isEmpty()) return ValidationProblem{"name", "กรุณาระบุชื่อ"};
//       return std::nullopt;
//   }
#include <QString>
#include <optional>

struct ValidationProblem {
    QString field;    // dataset field name (or a control's objectName); "" = no control to focus
    QString message;  // shown to the user as it is
};
