#pragma once
// Templates name the fonts of the workstations they were designed on (Tahoma,
// Angsana New, ...). Those are not installed here; the Thai TLWG fonts are, and
// they shape Thai with its above and below marks. The table maps a template's
// font name to an installed family and a size factor (the TLWG look-alikes of
// the tall Thai "New" fonts draw larger at the same point size).

#include <QFont>
#include <QString>

#include "platform/report/DrawCommand.h"

namespace report {

struct FontSubstitute {
    QString family;
    double sizeFactor = 1.0;
};

class ThaiFontMap {
public:
    // The substitute for a template font name (case-insensitive; unknown names get
    // the default sans family).
    static FontSubstitute substitute(const QString& templateFontName);
    // A QFont for drawing a report font (point size already scaled).
    static QFont qfont(const ReportFont& font);
};

}  // namespace report
