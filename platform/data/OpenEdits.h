#pragma once
// The client datasets in edit or insert state, by when and on which thread their edit
// began, so a failed event handler can undo the edits it began and nothing else:
//   const quint64 mark = OpenEdits::epoch();   // before the event
//   ... the handler throws ...
//   OpenEdits::cancelBegunAfter(mark);          // those datasets back in browse state
#include <QtGlobal>

namespace OpenEdits {
quint64 epoch();
// Cancels every edit or insert that this thread began after `mark`; returns how many.
int cancelBegunAfter(quint64 mark);
}  // namespace OpenEdits
