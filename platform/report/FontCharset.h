#pragma once
// 8-bit texts of a template (short and long strings) are bytes in the code page that the
// component's Font.Charset names, as the designing workstation drew them. The object stream
// holds them as code page 874 text (one character per byte, so nothing is lost); these
// helpers turn them into the characters the charset means and back.

#include <QString>

#include "platform/stream/StreamObject.h"

namespace report {

class FontCharset {
public:
    // DEFAULT_CHARSET: the workstation's own code page, Thai here.
    static constexpr int Default = 1;

    // The charset a node's font names (identifier such as RUSSIAN_CHARSET, or a number).
    static int read(const StreamObject& node, const QString& prefix = QStringLiteral("Font."));

    // The text of a stored value: 8-bit strings decoded in the charset's code page, wide
    // and UTF-8 strings as they are.
    static QString decode(const StreamValue& value, int charset);
    // A value for `text` to store in place of `old`: wide and UTF-8 strings keep their type;
    // 8-bit strings stay 8-bit when the charset's code page holds every character, and
    // become UTF-8 strings otherwise (nothing is lost).
    static StreamValue encode(const QString& text, int charset, const StreamValue& old = {});

    // True when the charset's code page is code page 874 (Thai, default, OEM, unknown).
    static bool isThai(int charset);
};

}  // namespace report
