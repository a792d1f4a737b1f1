#pragma once
// Builds a long QString from many short pieces through a pointer: room is made in steps
// (the first as large as the caller expects the text to be), so a piece costs a length
// check and a copy rather than a call into QString. The string holds the text once done()
// is called; writing after done() is not allowed.
#include <QString>
#include <QStringView>

#include <charconv>
#include <cstring>

class TextWriter {
public:
    TextWriter(QString& out, qsizetype expected) : m_out(out)
    {
        m_out.resize(qMax<qsizetype>(expected, 16));
        m_begin = reinterpret_cast<char16_t*>(m_out.data());
        m_at = m_begin;
        m_end = m_begin + m_out.size();
    }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // At least `n` characters of room at the returned place; say what was written with
    // wrote().
    char16_t* room(qsizetype n)
    {
        if (m_end - m_at < n) grow(n);
        return m_at;
    }
    void wrote(char16_t* to) { m_at = to; }

    void put(QStringView s)
    {
        char16_t* w = room(s.size());
        std::memcpy(w, s.utf16(), size_t(s.size()) * sizeof(char16_t));
        m_at = w + s.size();
    }
    void put(char16_t c) { *room(1) = c, ++m_at; }
    void number(qint64 v)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        char16_t* w = room(r.ptr - digits);
        for (const char* p = digits; p != r.ptr; ++p) *w++ = char16_t(uchar(*p));
        m_at = w;
    }
    // The text written so far is the string's whole content.
    void done() { m_out.resize(m_at - m_begin); }

private:
    void grow(qsizetype n)
    {
        const qsizetype used = m_at - m_begin;
        m_out.resize(qMax(used + n, 2 * m_out.size()));
        m_begin = reinterpret_cast<char16_t*>(m_out.data());
        m_at = m_begin + used;
        m_end = m_begin + m_out.size();
    }

    QString& m_out;
    char16_t* m_begin;
    char16_t* m_at;
    char16_t* m_end;
};
